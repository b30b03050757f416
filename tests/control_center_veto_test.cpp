// The control-center veto as a user meets it: a sensor touch just inside the 0.22 s after a swipe
// begins neither vibrates nor presses home, one just outside does both, and a second swipe does
// not lengthen the first one's veto.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/trace.h"
#include "support/installed_phone.h"

namespace {

constexpr int64_t kSwipe_ns = 1'000'000'000;
constexpr int64_t kVetoEnd_ns = kSwipe_ns + 220'000'000;

struct VetoCase {
  const char* name;
  int64_t down_ns;  // the finger touches the sensor
  int64_t up_ns;    // and lifts
  std::optional<int64_t> secondSwipe_ns;
  bool vibrates;
  bool pressesHome;  // the tap's single-tap action, a home press, once the tap window ends
};
void PrintTo(const VetoCase& c, std::ostream* os) { *os << c.name; }

class ControlCenterVeto : public ::testing::TestWithParam<VetoCase> {};

TEST_P(ControlCenterVeto, ATouchInsideTheSwipesVetoIsNoTapAndOneOutsideIs) {
  const VetoCase& c = GetParam();
  testing_support::InstalledPhone d;
  // The inputs in time order, each at its own instant.
  struct Input {
    int64_t t_ns;
    void (*act)(sim::Device&);
  };
  std::vector<Input> inputs{{kSwipe_ns, [](sim::Device& s) { s.controlCenterSwipe(); }},
                            {c.down_ns, [](sim::Device& s) { s.fingerDown(); }},
                            {c.up_ns, [](sim::Device& s) { s.fingerUp(); }}};
  if (c.secondSwipe_ns)
    inputs.push_back({*c.secondSwipe_ns, [](sim::Device& s) { s.controlCenterSwipe(); }});
  std::stable_sort(inputs.begin(), inputs.end(),
                   [](const Input& a, const Input& b) { return a.t_ns < b.t_ns; });
  for (const Input& in : inputs) {
    d->runUntil(in.t_ns);
    in.act(*d);
  }
  d.advance(1.0);

  size_t vibrations = 0, presses = 0;
  for (const auto& r : d->world().trace().records()) {
    if (r.by != "tactora9") continue;
    if (r.op == "notify_post" &&
        r.args.at("name").get<std::string>().find("vibrate") != std::string::npos)
      ++vibrations;
    // The plug-in's press reaches SpringBoard through its own replacement of the handler.
    if (r.op == "_menuButtonDown:" && r.args.value("caller", "") == "tactora9") ++presses;
  }
  EXPECT_EQ(vibrations, c.vibrates ? 1u : 0u);
  EXPECT_EQ(presses, c.pressesHome ? 1u : 0u);
  EXPECT_TRUE(d->state().controlCenter != c.pressesHome) << "a home press hides the control center";
}

constexpr int64_t kNs = 1;
constexpr int64_t kMs = 1'000'000;

INSTANTIATE_TEST_SUITE_P(
    Boundaries, ControlCenterVeto,
    ::testing::Values(
        VetoCase{
            "TouchBeginsJustInside", kVetoEnd_ns - kNs, kVetoEnd_ns + 80 * kMs, {}, false, false},
        VetoCase{"TouchBeginsAsItEnds", kVetoEnd_ns, kVetoEnd_ns + 80 * kMs, {}, true, true},
        VetoCase{"LiftJustInside", kSwipe_ns - 100 * kMs, kVetoEnd_ns - kNs, {}, true, false},
        VetoCase{"LiftAsItEnds", kSwipe_ns - 100 * kMs, kVetoEnd_ns, {}, true, true},
        VetoCase{
            "TapFallingDueInside", kSwipe_ns - 150 * kMs, kSwipe_ns - 50 * kMs, {}, true, false},
        VetoCase{"SecondSwipeJustInsideTheFirst", kVetoEnd_ns - kNs, kVetoEnd_ns + 80 * kMs,
                 kSwipe_ns + 100 * kMs, false, false},
        VetoCase{"SecondSwipeDoesNotLengthenIt", kVetoEnd_ns, kVetoEnd_ns + 80 * kMs,
                 kSwipe_ns + 100 * kMs, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
