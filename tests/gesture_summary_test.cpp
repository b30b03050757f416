// The list of gestures a run recognised: what `tactora-sim --summary` prints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/package.h"
#include "sim/report/run_report.h"
#include "sim/scenario/runner.h"

namespace {

std::vector<std::string> summaryOf(const std::string& text) {
  const auto scenario = sim::scenario::parseScenario(text, "summary.scn");
  const auto result = sim::scenario::runScenario(scenario, tactora::installablePackage());
  EXPECT_EQ(result.exitStatus, 0) << result.error;
  return sim::report::gestureSummary(
      sim::report::buildTimeline(sim::report::reportInput(scenario, result)));
}

TEST(GestureSummary, ListsEachGestureWithItsTimeKindAndAction) {
  const auto lines = summaryOf(
      "device version 9.3.5\n"
      "setting tactora.double int 5\n"  // a double tap that runs nothing
      "boot\n"
      "at 1 launch com.apple.mobilesafari\n"
      "at 2.0 finger down\n"
      "at 2.1 finger up\n"
      "at 3.0 finger down\n"
      "at 3.1 finger up\n"
      "at 3.2 finger down\n"
      "at 3.3 finger up\n"
      "at 4.0 finger down\n"
      "at 5.0 finger up\n"
      "at 6.0 finger down\n"
      "at 6.1 finger up\n"
      "at 6.2 finger down\n"
      "at 7.0 finger up\n"
      "run 8\n");
  EXPECT_EQ(lines,
            (std::vector<std::string>{"2.3 single tap: home", "3.3 double tap: nothing",
                                      "4.43 hold: app switcher", "6.63 tap then hold: lock"}));
}

TEST(GestureSummary, ATapVetoedByAPhysicalHomePressIsNoGesture) {
  // The home button goes down during the touch: its lift counts no tap, and nothing fires.
  const auto lines = summaryOf(
      "boot\n"
      "at 1 launch com.apple.mobilesafari\n"
      "at 2.0 finger down\n"
      "at 2.05 home press\n"
      "at 2.1 finger up\n"
      "run 4\n");
  EXPECT_TRUE(lines.empty()) << lines.front();
}

}  // namespace
