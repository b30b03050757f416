// The pulse rule every plug-in that vibrates shares, asked of simulated devices of each shape:
// only a phone whose screen's longer side is 568 points plays the full strength, in either
// orientation; a device that does not answer the idiom question is judged by its screen alone.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "plugin_common/vibration_pattern.h"
#include "sim_test_support.h"

namespace {

struct ShapeCase {
  const char* name;
  std::optional<long> idiom;  // none: the device does not answer userInterfaceIdiom
  double width_pt;
  double height_pt;
  float pulse;  // for a base of 40
};
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class PulseRule : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PulseRule, IsFullOnlyOnAPhoneWhoseLongerSideIs568) {
  const ShapeCase& c = GetParam();
  sim::DeviceConfig config = simtest::configFor("9.3.5");
  config.info.idiom = c.idiom;
  config.info.screenWidth = c.width_pt;
  config.info.screenHeight = c.height_pt;
  simtest::TestDevice d(config);
  EXPECT_EQ(d.inSpringBoard([] { return tactora::common::pulseValue(40.0f); }), c.pulse);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PulseRule,
    ::testing::Values(ShapeCase{"PhonePortrait568", 0, 320, 568, 40.0f},
                      ShapeCase{"PhoneLandscape568", 0, 568, 320, 40.0f},
                      ShapeCase{"Phone667", 0, 375, 667, 20.0f},
                      ShapeCase{"Phone736", 0, 414, 736, 20.0f},
                      ShapeCase{"PhoneWider568", 0, 568, 568.5, 20.0f},
                      ShapeCase{"TabletWith568Screen", 1, 320, 568, 20.0f},
                      ShapeCase{"TabletScreen", 1, 768, 1024, 20.0f},
                      ShapeCase{"NoIdiomAnswer568", std::nullopt, 568, 320, 40.0f},
                      ShapeCase{"NoIdiomAnswer1024", std::nullopt, 768, 1024, 20.0f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
