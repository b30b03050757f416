// The media-server plug-in: each vibration request plays once, at the intensity the settings
// file holds when it is of a kind that reads as a number, as today.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "host/notify.h"
#include "host/plist.h"
#include "support/installed_phone.h"

namespace {

using host::PDict;
using host::PValue;

struct IntensityCase {
  const char* name;
  std::optional<PValue> intensity;  // none: the file lacks the key
  // Each expected pulse is half the value read from the file: Real 50.0 gives 25.0, Text "36.5"
  // gives 18.25, Boolean true reads as 1 and gives 0.5, while Data and Date read as 0 and give
  // 0.0; a missing key plays 30.0.
  double pulse;                     // what a not-6s request plays on the default iPhone 6: half
};
// Names each case in test output by its name rather than by the struct's bytes.
void PrintTo(const IntensityCase& c, std::ostream* os) { *os << c.name; }

class MediaServerIntensity : public ::testing::TestWithParam<IntensityCase> {};

TEST_P(MediaServerIntensity, PlaysHalfTheFilesIntensityReadAsANumber) {
  const IntensityCase& c = GetParam();
  sim::DeviceConfig config = testing_support::phoneConfig();
  PDict settings{{"vibrate", true}};
  if (c.intensity) settings["tactora.intensity"] = *c.intensity;
  // The settings are written in binary plist form.
  testing_support::setSettingsFile(config, settings, testing_support::PlistForm::Binary);
  testing_support::InstalledPhone d(config);
  // Trace records from before this point (boot, install) are skipped, so only plays caused by the
  // two posts are counted.
  const size_t before = d.traceSize();
  // Posted from SpringBoard, the not-6s request first; plays[0] and plays[1] rely on plays
  // appearing in the same order.
  d->world().process("SpringBoard")->run([] {
    host::notify_post("com.brindlefox.tactora8.vibrate.not6s");
    host::notify_post("com.brindlefox.tactora8.vibrate.6s");
  });
  // One simulated second gives mediaserverd time to receive both posts and play.
  d.advance(1.0);
  std::vector<host::Json> plays;
  const auto& records = d->world().trace().records();
  for (size_t i = before; i < records.size(); ++i)
    if (records[i].op == "FigVibratorPlayVibrationWithDictionary") {
      EXPECT_EQ(records[i].proc, "mediaserverd");
      EXPECT_EQ(records[i].by, "tc_mediaserv");
      plays.push_back(records[i].args.at("pattern"));
    }
  // Exactly one play per request: a missing or repeated play fails here.
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_DOUBLE_EQ(plays[0].at("VibePattern").at(1).get<double>(), c.pulse);
  // Element 0 of the pattern is the on flag.
  EXPECT_EQ(plays[0].at("VibePattern").at(0), true);
  EXPECT_DOUBLE_EQ(plays[1].at("VibePattern").at(1).get<double>(), 30.0)
      << "a 6s request plays its fixed pulse whatever the file says";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MediaServerIntensity,
    ::testing::Values(IntensityCase{"Absent", std::nullopt, 30.0},
                      IntensityCase{"Real", PValue(50.0), 25.0},
                      IntensityCase{"Integer", PValue(int64_t{40}), 20.0},
                      IntensityCase{"Text", PValue(std::string("36.5")), 18.25},
                      IntensityCase{"Boolean", PValue(true), 0.5},
                      IntensityCase{"Data", PValue(host::PData{{1, 2, 3}}), 0.0},
                      IntensityCase{"Date", PValue(host::PDate{100.0}), 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
