// The registry of ops and argument keys that expectations are checked against: every record any
// scenario file makes is in it, and an expectation outside it is refused before the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "package/package.h"
#include "sim/scenario/known_ops.h"
#include "sim/scenario/runner.h"

using namespace sim::scenario;

namespace {

// Absolute paths in directory order; the order does not matter here, because every result is
// gathered into a set.
std::vector<std::filesystem::path> everyScenarioFile() {
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"tests/scenarios", "scenarios"})
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(TACTORA_SOURCE_DIR) + "/" + folder))
      if (e.path().extension() == ".scn") files.push_back(e.path());
  return files;
}

// Each gap is stored in a set together with the file it came from, so it is listed once, in sorted
// order, however many records repeat it.
TEST(KnownOps, HoldEveryOpAndKeyThatTheScenarioFilesRecord) {
  std::set<std::string> missing;
  for (const auto& path : everyScenarioFile()) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // Each variant of a file is its own run, with its own records.
    for (const RunResult& r :
         runScenarioVariants(text.str(), tactora::installablePackage(), path.string())) {
      // Status 2 means the file was refused or faulted and leaves no full trace. Status 1, failed
      // expectations, still leaves every record to check.
      ASSERT_NE(r.exitStatus, 2) << r.error;
      for (const auto& record : r.trace) {
        const std::vector<std::string>* keys = knownKeys(record.op);
        // An unregistered op has no key list, so its arguments are not checked one by one.
        if (!keys) {
          missing.insert(record.op + " (" + path.filename().string() + ")");
          continue;
        }
        // items() walks only the top-level keys of the arguments; nested values are not looked at.
        for (const auto& [key, value] : record.args.items())
          if (std::find(keys->begin(), keys->end(), key) == keys->end())
            missing.insert(record.op + " " + key + " (" + path.filename().string() + ")");
      }
    }
  }
  std::string list;
  for (const auto& m : missing) list += m + "\n";
  EXPECT_TRUE(missing.empty()) << "records outside the registry:\n" << list;
}

// A case name for gtest, an expectation with a misspelt name, and a part of the message that must
// refuse it.
struct RefusedCase {
  const char* name;
  const char* expectation;
  const char* says;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedExpectation : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedExpectation, StopsTheRunWithTheNearestKnownNames) {
  const RunResult r =
      runScenarioText(std::string("boot\n\n") + GetParam().expectation, {}, "typo.scn");
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.error.rfind("typo.scn:3: ", 0), 0u) << r.error;
  EXPECT_NE(r.error.find(GetParam().says), std::string::npos) << r.error;
  EXPECT_TRUE(r.trace.empty()) << "refused before the run";
}

// The refusal suggests the nearest known names. For a dotted argument only its first part is
// checked, and an op with no arguments refuses any argument.
INSTANTIATE_TEST_SUITE_P(
    Typos, RefusedExpectation,
    ::testing::Values(
        RefusedCase{"AbsentOp", "expect no op _menuButonDown:",
                    "no part of the system records op '_menuButonDown:' (nearest known ops: "
                    "_menuButtonDown:"},
        RefusedCase{"PresentOp", "expect op device.scrrenOff",
                    "nearest known ops: device.screenOff"},
        RefusedCase{"CountedOp", "expect count 0 op notifypost", "nearest known ops: notify_post"},
        RefusedCase{"SequenceOp", "expect sequence device.boot device.started",
                    "records op 'device.boot'"},
        RefusedCase{"ArgumentKey", "expect no op device.screenOff reasn=timeout",
                    "never carries the argument 'reasn' (nearest: reason"},
        RefusedCase{"FirstKeyOfAPath", "expect no op _menuButtonDown: evnt.down=1",
                    "never carries the argument 'evnt'"},
        RefusedCase{"KeyOfAnInput", "expect op input.paneSet keys=vibrate",
                    "never carries the argument 'keys' (nearest: key"},
        RefusedCase{"ArgumentlessOp", "expect op device.locked by=x", "carries no arguments"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KnownOps, AnOpFarLongerThanAnyNameIsComparedByItsStart) {
  // Pasted text as an op: its start says what it was meant to be (compared whole, the word is
  // nearer to the op its 4 MB tail repeats), and comparing only the start keeps the search short
  // however long the word is.
  std::string op = "_menuButonDown:";
  while (op.size() < size_t{4} << 20) op += "presentViewController:animated:completion:";
  const RunResult r = runScenarioText("boot\nexpect op " + op + "\n", {}, "long.scn");
  EXPECT_EQ(r.exitStatus, 2);
  // The error may be as long as the op, so only its first 400 characters are printed on failure.
  EXPECT_NE(r.error.find("(nearest known ops: _menuButtonDown:"), std::string::npos)
      << r.error.substr(0, 400);
}

// Every expectation here passes. They use the keys added to a method's record when it is passed
// on, a dotted path starting with a known key, the line key of an input record, and a key of
// device.started.
TEST(KnownOps, AcceptKeysOfTracedMethodsPassedOnAndDottedPaths) {
  const RunResult r = runScenarioText(
      "boot\nat 1 home press\n"
      "expect op _menuButtonDown: caller=device passedOn=true _menuButtonDown.down=1\n"
      "expect op input.homePress line=2\n"
      "expect op device.started ios9=true\n",
      tactora::installablePackage(), "ok.scn");
  EXPECT_EQ(r.exitStatus, 0) << r.error;
  EXPECT_EQ(r.passed, 3);
}

TEST(SettingsKeys, AnUnknownKeyWarnsAndStillRuns) {
  const RunResult r = runScenarioText(
      "boot\nat 1 pane set vibrat bool false\nat 2 file set TC-com.apple.mobilesafari bool true\n"
      "at 3 file set quickwake bool true\n"
      "expect op device.settingChanged key=vibrat\n",
      tactora::installablePackage(), "keys.scn");
  EXPECT_EQ(r.exitStatus, 0) << r.error;
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0],
            "keys.scn:2: warning: the settings file defines no key 'vibrat' (nearest: vibrate, "
            "quickwake, override_vibrate)");
}

}  // namespace
