// Running scenarios on the simulated phone: the bundled scenario end to end, the timeline's
// order, the settings file edits, the package, and what a failing or bad scenario reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "host/loader.h"
#include "host/notify.h"
#include "host/plist.h"
#include "sim/scenario/runner.h"
#include "temp_root.h"

using namespace sim::scenario;

namespace {

// Binary mode keeps the bytes as they are. An unreadable file gives an empty string, which the
// boot test checks for.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// One failure message: the run's error, each failed expectation on its own line, then the whole
// trace.
std::string failuresOf(const RunResult& r) {
  std::string out = r.error;
  for (const auto& f : r.failures) out += "\n" + f;
  return out + "\ntrace:\n" + r.traceText();
}

// An empty package is passed, so the phone holds only what boot.scn sets up itself.
TEST(ScenarioRun, BundledBootScenarioHoldsAndGivesTheSameTraceEveryTime) {
  const std::string path = std::string(TACTORA_SOURCE_DIR) + "/scenarios/boot.scn";
  const std::string text = readFile(path);
  ASSERT_FALSE(text.empty()) << "cannot read " << path;

  const RunResult first = runScenarioText(text, {}, path);
  EXPECT_EQ(first.exitStatus, 0) << failuresOf(first);
  EXPECT_GT(first.expectations, 20);
  EXPECT_EQ(first.passed, first.expectations);
  EXPECT_EQ(first.summary(), std::to_string(first.expectations) + " expectations: " +
                                 std::to_string(first.expectations) + " passed, 0 failed");

  // Another run, in another temporary root, gives the same bytes in both forms.
  const RunResult second = runScenarioText(text, {}, path);
  EXPECT_EQ(second.traceText(), first.traceText());
  EXPECT_EQ(second.traceJsonLines(), first.traceJsonLines());
  ASSERT_FALSE(first.trace.empty());
  EXPECT_LE(first.trace.back().t_ns, 7'000'000'000);  // `run 7` ends the run
}

TEST(ScenarioRun, LinesOfOneInstantRunInFileOrderAfterTheEarlierOnes) {
  // Written out of time order: the runner sorts by time, keeping file order within an instant,
  // and each line sees what the lines before it did.
  const RunResult r = runScenarioText(
      "boot\n"
      "at 2 expect state screenOn=true uiLocked=true\n"
      "at 1 screen off\n"
      "at 1 expect state screenOn=false\n"
      "at 1 lock press\n"
      "at 1 expect state screenOn=true uiLocked=true\n"
      "expect sequence device.screenOff device.lockPress device.screenOn\n"
      "expect op device.lockPress at 1 action=wake\n");
  EXPECT_EQ(r.exitStatus, 0) << failuresOf(r);
  // Five expectations: three state checks at an instant and two over the whole trace.
  EXPECT_EQ(r.expectations, 5);
}

TEST(ScenarioRun, TheRunEndsTwoSecondsAfterTheLastLineUnlessRunSaysOtherwise) {
  // A message lights the dark screen for 8 s: its timeout shows only in a run that long.
  const std::string timeline = "boot\nat 0 screen off\nat 1 message\n";
  // The last line is at 1, so the run ends at 3 s, before the message times out. No screenOff
  // follows the one at 0.
  const RunResult shortRun = runScenarioText(timeline + "expect no op device.screenOff from 0.1");
  EXPECT_EQ(shortRun.exitStatus, 0) << failuresOf(shortRun);
  ASSERT_FALSE(shortRun.trace.empty());
  EXPECT_LE(shortRun.trace.back().t_ns, 3'000'000'000);

  // run 9 stretches the run to 9 s, where the message lit at 1 times out 8 s later.
  const RunResult longRun =
      runScenarioText(timeline + "run 9\nexpect op device.screenOff at 9 reason=messageTimeout");
  EXPECT_EQ(longRun.exitStatus, 0) << failuresOf(longRun);
}

// Without a run line the run ends at 3.0, the last line at 1 plus two seconds. So an expectation
// at 9 fails, and its message points at `run`.
TEST(ScenarioRun, AnExpectationAfterTheRunSaysWhenTheRunEnded) {
  const RunResult r = runScenarioText(
      "boot\nat 0 screen off\nat 1 message\nexpect op device.screenOff at 9 reason=messageTimeout");
  ASSERT_EQ(r.failures.size(), 1u);
  EXPECT_NE(r.failures[0].find("(the run ended at 3.0; a `run` line runs longer)"),
            std::string::npos)
      << r.failures[0];
}

TEST(ScenarioRun, FailuresNameTheLineWhatWasExpectedAndWhatWasFound) {
  const RunResult r = runScenarioText(
      "boot\n"
      "expect op device.screenOff at 2\n"
      "at 1 screen off\n"
      "at 1 expect state screenOn=true uiLocked=true\n"
      "expect op device.screenOff at 1 reason=timeout\n",
      {}, "dir/t.scn");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.expectations, 3);
  EXPECT_EQ(r.passed, 1);
  EXPECT_EQ(r.summary(), "3 expectations: 1 passed, 2 failed");
  ASSERT_EQ(r.failures.size(), 2u);
  // In file order, though the state was checked during the run and the op after it.
  EXPECT_EQ(r.failures[0],
            "dir/t.scn:2: expected op device.screenOff at 2.0; got 1 device.screenOff record, none "
            "matching; nearest: 1.0 SpringBoard device device.screenOff reason=timeout");
  EXPECT_EQ(r.failures[1].rfind("dir/t.scn:4: expected state screenOn=true uiLocked=true at 1.0; "
                                "got screenOn=false (state {screenOn=false uiLocked=true",
                                0),
            0u)
      << r.failures[1];
}

// Each refusal has exit status 2, an error starting "file:line: " and an empty trace. A text with
// no boot line is refused because the set-up never ends. A state field is checked before the run,
// even though it sits on a timeline line.
TEST(ScenarioRun, BadInputIsExitStatusTwoWithTheLine) {
  struct Case {
    const char* text;
    const char* error;  // the start of the message
  };
  const Case cases[] = {
      {"boot\nat 1 jump\n", "t.scn:2: unknown action 'jump'"},
      {"device version 9.0\n", "t.scn:1: the set-up never ends"},
      // Refused before the run, with the keys it may have meant, then all of them.
      {"boot\nat 1 match\nat 1.5 expect state screenOn=true screnOf=false\n",
       "t.scn:3: unknown state field 'screnOf' (nearest: screenOn, "},
      {"boot\nat 1 match\nat 1.5 expect state power=1\n",
       "t.scn:3: unknown state field 'power' (nearest: "},
  };
  for (const auto& c : cases) {
    const RunResult r = runScenarioText(c.text, {}, "t.scn");
    EXPECT_EQ(r.exitStatus, 2) << c.text;
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
    EXPECT_TRUE(r.trace.empty()) << "refused before the run: " << c.text;
  }
  // After the nearest fields, the error lists every state field.
  const RunResult listed = runScenarioText(cases[3].text, {}, "t.scn");
  EXPECT_NE(listed.error.find("; all: screenOn, uiLocked, passcodeLocked, foregroundApp,"),
            std::string::npos)
      << listed.error;
}

// The settings file as the run leaves it in the device root: nothing when absent.
std::optional<host::PValue> settingsAfter(const std::string& text, std::string* raw = nullptr) {
  testing_support::TempRoot root;
  // The folder is removed, so the run is given a path that does not exist yet.
  std::filesystem::remove(root.path());
  const RunResult r = runScenarioText(text, {}, "t.scn", {.root = root.path()});
  EXPECT_EQ(r.exitStatus, 0) << failuresOf(r);
  // kSettingsPath is absolute. Dropping its leading '/' makes the / operator join it under the
  // root instead of replacing the root.
  const auto file = root.path() / std::string(kSettingsPath).substr(1);
  if (!std::filesystem::exists(file)) return std::nullopt;
  const std::string bytes = readFile(file);
  if (raw) *raw = bytes;
  // Bytes that do not parse as a plist give the marker "unreadable", which stays distinct from
  // nullopt for an absent file.
  return host::parsePlist(bytes).value_or(host::PValue("unreadable"));
}

TEST(ScenarioRun, SettingsFileIsWrittenBeforeBootAndEditedOnTheTimeline) {
  struct Case {
    const char* text;
    std::optional<host::PValue> file;
  };
  using host::PDict;
  // file set merges one key into the file, replacing the key's old value and type. It creates the
  // file when there is none, and replaces unreadable bytes with a dictionary of that one key. file
  // delete leaves no file. file bytes writes bytes that do not parse. A silent pane set still
  // writes the file.
  const Case cases[] = {
      {"boot", std::nullopt},
      {"setting a int 1\nboot", PDict{{"a", int64_t{1}}}},
      {"setting a int 1\nboot\nat 1 file set b string x", PDict{{"a", int64_t{1}}, {"b", "x"}}},
      {"setting a int 1\nboot\nat 1 file set a bool no", PDict{{"a", false}}},
      // An unreadable file is replaced by a dictionary of the one key.
      {"settings-bytes 00ff\nboot\nat 1 file set b int 2", PDict{{"b", int64_t{2}}}},
      {"boot\nat 1 file set b real 0.25", PDict{{"b", 0.25}}},
      {"setting a int 1\nboot\nat 1 file delete", std::nullopt},
      {"boot\nat 1 file delete", std::nullopt},
      {"setting a int 1\nboot\nat 1 file bytes 626164", host::PValue("unreadable")},
      {"setting a int 1\nboot\nat 1 pane set a int 5 silent", PDict{{"a", int64_t{5}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(settingsAfter(c.text), c.file) << c.text;

  // The raw bytes are exactly those given in hex, and settings-binary writes a binary plist into
  // the device root.
  std::string raw;
  settingsAfter("setting a int 1\nboot\nat 1 file bytes 626164", &raw);
  EXPECT_EQ(raw, "bad");
  settingsAfter("setting a int 1\nsettings-binary\nboot", &raw);
  EXPECT_EQ(raw.rfind("bplist00", 0), 0u);
}

// A file set alone posts nothing; with notify, it posts tc8_setting_updated at its own instant.
TEST(ScenarioRun, FileSetNotifiesOnlyWhenAsked) {
  const RunResult quiet = runScenarioText(
      "boot\nat 1 file set a int 1\nexpect no op device.darwinPost\n"
      "expect no op CFNotificationCenterPostNotification\n");
  EXPECT_EQ(quiet.exitStatus, 0) << failuresOf(quiet);
  const RunResult told = runScenarioText(
      "boot\nat 1 file set a int 1 notify\n"
      "expect op device.darwinPost at 1 name=tc8_setting_updated\n");
  EXPECT_EQ(told.exitStatus, 0) << failuresOf(told);
}

// A small package: an image file under the substrate folder starting with the image magic, a
// filter plist naming com.apple.springboard, a plain readme, and a registered image "probe" whose
// load does nothing.
sim::Package probePackage() {
  sim::Package p;
  const std::string folder = host::kSubstrateFolder;
  p.files[folder + "/probe.dylib"] = std::string(host::kImageFileMagic) + "probe\n";
  p.files[folder + "/probe.plist"] = host::toXmlPlist(host::PValue(
      host::PDict{{"Filter", host::PDict{{"Bundles", host::PArray{"com.apple.springboard"}}}}}));
  p.files["/Library/tactora/readme.txt"] = "from the package";
  p.images.push_back({"probe", [](host::ImageInstance&) {}});
  return p;
}

TEST(ScenarioRun, PackageIsInstalledUnlessTheScenarioSaysNot) {
  struct Case {
    std::string text;
    bool loaded;
    const char* readme;  // null: absent
  };
  // A filter naming com.apple.springboard, given as a scenario file line.
  const std::string filter =
      "file /Library/MobileSubstrate/DynamicLibraries/probe.plist <plist><dict><key>Filter</key>"
      "<dict><key>Bundles</key><array><string>com.apple.springboard</string></array></dict>"
      "</dict></plist>\n";
  const std::string image =
      "file /Library/MobileSubstrate/DynamicLibraries/probe.dylib "
      "tactora-image probe\n";
  const Case cases[] = {
      {"boot", true, "from the package"},
      {"no-package\nboot", false, nullptr},
      // The scenario's own files win over the package's.
      {"file /Library/tactora/readme.txt mine\nboot", true, "mine"},
      // The package's images can be installed by hand, one by one.
      {"no-package\n" + filter + image + "boot", true, nullptr},
  };
  for (const auto& c : cases) {
    const std::string& text = c.text;
    testing_support::TempRoot root;
    std::filesystem::remove(root.path());
    // A loaded probe must show as device.imageLoaded in SpringBoard; otherwise no image load may
    // be recorded at all.
    const RunResult r = runScenarioText(
        text + (c.loaded ? "\nexpect op device.imageLoaded proc SpringBoard image=probe"
                         : "\nexpect no op device.imageLoaded"),
        probePackage(), "t.scn", {.root = root.path()});
    EXPECT_EQ(r.exitStatus, 0) << text << failuresOf(r);
    const auto readme = root.path() / "Library/tactora/readme.txt";
    if (c.readme) {
      EXPECT_EQ(readFile(readme), c.readme) << text;
    } else {
      EXPECT_FALSE(std::filesystem::exists(readme)) << text;
    }
  }
}

// A plug-in that fails: at load, or when "boom" is posted.
sim::Package faultyPackage(bool failAtLoad) {
  // Only the load of the probe image changes; its files and filter stay those of probePackage.
  sim::Package p = probePackage();
  p.images[0].load = [failAtLoad](host::ImageInstance&) {
    if (failAtLoad) throw std::runtime_error("the probe fell over at load");
    // Registers on the Darwin center for "boom", with a callback that throws.
    host::CFNotificationCenterAddObserver(
        host::CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
        [](auto&&...) { throw std::runtime_error("the probe fell over"); }, "boom", nullptr, 0);
  };
  return p;
}

TEST(ScenarioRun, AFaultInsideTheDeviceStopsTheRunAtItsLineAndKeepsTheTrace) {
  const std::string text = "device seed 2\nboot\nat 1 screen off\nat 2 post boom\nat 3 match\n";
  const RunResult atLoad = runScenarioText(text, faultyPackage(true), "t.scn");
  EXPECT_EQ(atLoad.exitStatus, 2);
  EXPECT_EQ(atLoad.error, "t.scn:2: the probe fell over at load");

  const RunResult later = runScenarioText(text, faultyPackage(false), "t.scn");
  EXPECT_EQ(later.exitStatus, 2);
  EXPECT_EQ(later.error, "t.scn:4: the probe fell over");
  ASSERT_FALSE(later.trace.empty());
  // Up to the fault: the screen went off, the post was made, nothing after it.
  EXPECT_EQ(later.trace.back().t_ns, 2'000'000'000);
  EXPECT_TRUE(std::any_of(later.trace.begin(), later.trace.end(),
                          [](const auto& r) { return r.op == "device.screenOff"; }));
}

// A root given by the caller that holds any file is refused before boot, with no trace.
TEST(ScenarioRun, AGivenRootMustBeEmpty) {
  testing_support::TempRoot root;
  std::ofstream(root.path() / "left-over") << "x";
  const RunResult r = runScenarioText("boot", {}, "t.scn", {.root = root.path()});
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_NE(r.error.find("is not empty"), std::string::npos) << r.error;
  EXPECT_TRUE(r.trace.empty());
}

}  // namespace
