// The scenario's own inputs as trace records, and who made a call that a plug-in passed on.
#include <gtest/gtest.h>

#include "package/package.h"
#include "sim/scenario/runner.h"

using namespace sim::scenario;

namespace {

// A timeline line and the text of the one input record it must leave, or null when it must leave
// none.
struct InputCase {
  const char* line;
  const char* record;  // its text form
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.line; }

class InputRecord : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputRecord, IsWrittenAtItsTimeByTheScenario) {
  const RunResult r = runScenarioText(std::string("boot\n") + GetParam().line + "\n",
                                      tactora::installablePackage());
  ASSERT_EQ(r.exitStatus, 0) << r.error;
  std::vector<std::string> inputs;
  for (const auto& record : r.trace)
    if (record.op.rfind("input.", 0) == 0) inputs.push_back(host::toText(record));
  // A check at an instant is no input: it leaves no record.
  const std::vector<std::string> expected =
      GetParam().record ? std::vector<std::string>{GetParam().record} : std::vector<std::string>{};
  EXPECT_EQ(inputs, expected);
}

// Each record prints its time with at least one decimal, then "input scenario", the op and its
// arguments. A pane set names tc8_setting_updated unless "silent" makes the notification null. A
// file set records whether it notifies.
INSTANTIATE_TEST_SUITE_P(
    Lines, InputRecord,
    ::testing::Values(
        InputCase{"at 1 finger down", "1.0 input scenario input.fingerDown line=2"},
        InputCase{"at 1.5 home press", "1.5 input scenario input.homePress line=2"},
        InputCase{"at 1 sensor 2", "1.0 input scenario input.sensor line=2 code=2"},
        InputCase{"at 1 message dark",
                  "1.0 input scenario input.message line=2 lightsScreen=false"},
        InputCase{"at 1 pane set vibrate bool false",
                  "1.0 input scenario input.paneSet line=2 key=vibrate value=false "
                  "notification=tc8_setting_updated"},
        InputCase{"at 1 pane set vibrate bool false silent",
                  "1.0 input scenario input.paneSet line=2 key=vibrate value=false "
                  "notification=null"},
        InputCase{"at 2 file set tactora.single int 3 notify",
                  "2.0 input scenario input.fileSet line=2 key=tactora.single value=3 notify=true"},
        InputCase{"at 1 app com.apple.mobilesafari state 8",
                  "1.0 input scenario input.appState line=2 app=com.apple.mobilesafari state=8"},
        InputCase{"at 1 expect state screenOn=true", nullptr}),
    [](const auto& info) { return "line" + std::to_string(info.index); });

// The plug-in passes a physical press on to SpringBoard, and makes presses of its own through the
// same slot: the records must tell them apart.
TEST(CallerOfAPassedOnCall, TellsAPhysicalPressFromThePluginsOwn) {
  // Safari is in front when the home button is pressed at 2. It is in front again from 4 on, when
  // the finger touches at 5 and lifts at 5.1.
  const RunResult r = runScenarioText(
      "device version 8.4 model iPhone6,1 screen 320x568\nboot\n"
      "at 1 launch com.apple.mobilesafari\n"
      "at 2 home press\n"
      "at 4 launch com.apple.mobilesafari\n"
      "at 5 finger down\nat 5.1 finger up\n",
      tactora::installablePackage());
  ASSERT_EQ(r.exitStatus, 0) << r.error;
  std::vector<std::string> downs;
  // Each _menuButtonDown: record becomes "time caller passedOn". value() with an empty Json
  // default keeps a record that lacks one of the keys from throwing.
  for (const auto& record : r.trace)
    if (record.op == "_menuButtonDown:")
      downs.push_back(host::formatSeconds(record.t_ns) + " " +
                      host::compactText(record.args.value("caller", host::Json())) + " " +
                      host::compactText(record.args.value("passedOn", host::Json())));
  // The physical press is recorded with caller device at 2.0. The plug-in's own press follows at
  // 5.3, 0.2 s after the finger lifted, with caller tactora8. Both are marked as passed on.
  EXPECT_EQ(downs, (std::vector<std::string>{"2.0 device true", "5.3 tactora8 true"}));
}

}  // namespace
