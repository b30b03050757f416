// What tactora-sim builds on: the claim on a --root folder, fixtures behind symbolic links, the
// trace filter, the comparison with a saved trace and the JUnit report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sim/scenario/report.h"
#include "sim/scenario/root_lock.h"
#include "sim/scenario/runner.h"
#include "sim/scenario/trace_filter.h"
#include "temp_root.h"

using namespace sim::scenario;
using host::Json;
using host::TraceRecord;

namespace {

// Holding the claim makes a run on the same root fail; once the claim's scope closes, a run
// succeeds there, and that run's leftovers then make the root refuse a third run.
TEST(RootClaim, ASecondRunOnTheSameRootIsRefusedWhileTheFirstHoldsIt) {
  testing_support::TempRoot dir;
  const auto root = dir.path() / "phone";
  std::string error;
  {
    // The claim lasts as long as first is in scope, so the block must close before the later run
    // tries the root.
    auto first = RootLock::acquire(root, error);
    ASSERT_TRUE(first) << error;
    // Exit status 2 is the error status here, as for any run stopped before it plays.
    const RunResult second = runScenarioText("boot\n", {}, "s.scn", {.root = root});
    EXPECT_EQ(second.exitStatus, 2);
    EXPECT_NE(second.error.find("is in use by another run"), std::string::npos) << second.error;
  }
  // Released: the folder is empty again and a run may have it, and leaves no claim behind.
  const RunResult later =
      runScenarioText("setting vibrate bool true\nboot\n", {}, "s.scn", {.root = root});
  EXPECT_EQ(later.exitStatus, 0) << later.error;
  // A run that finished must take its own marker away, so only what it wrote stays in the folder.
  EXPECT_FALSE(std::filesystem::exists(root / RootLock::kMarker));
  // The earlier run left the folder with content, so a plain run on it is refused as not empty.
  const RunResult again = runScenarioText("boot\n", {}, "s.scn", {.root = root});
  EXPECT_NE(again.error.find("is not empty"), std::string::npos) << again.error;
}

struct LinkCase {
  const char* name;
  const char* fixture;
  bool accepted;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class FixtureLink : public ::testing::TestWithParam<LinkCase> {};

// Three links are laid out: leak.plist points at a file outside the folder, up points at the
// temporary root itself so up/secret.plist leaves through a folder link, and alias.plist is a
// relative link that stays inside fixtures.
TEST_P(FixtureLink, IsFollowedOnlyInsideTheScenariosFolder) {
  testing_support::TempRoot dir;
  const auto folder = dir.path() / "shared";
  std::filesystem::create_directories(folder / "fixtures");
  std::ofstream(dir.path() / "secret.plist") << "user's own file";
  std::ofstream(folder / "fixtures" / "mine.plist") << "fixture";
  std::filesystem::create_symlink(dir.path() / "secret.plist", folder / "leak.plist");
  std::filesystem::create_symlink(dir.path(), folder / "up");
  std::filesystem::create_symlink("fixtures/mine.plist", folder / "alias.plist");
  const std::string text = std::string("settings-fixture ") + GetParam().fixture + "\nboot\n";
  if (GetParam().accepted) {
    // Both accepted names reach fixtures/mine.plist, whose bytes are "fixture".
    EXPECT_EQ(parseScenario(text, (folder / "s.scn").string()).settingsBytes, "fixture");
    return;
  }
  try {
    parseScenario(text, (folder / "s.scn").string());
    FAIL() << "a link out of the folder was followed";
  } catch (const ParseError& e) {
    EXPECT_EQ(e.line(), 1);
    EXPECT_NE(e.problem().find("leads outside the scenario's folder"), std::string::npos)
        << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Links, FixtureLink,
                         ::testing::Values(LinkCase{"LinkToAFileOutside", "leak.plist", false},
                                           LinkCase{"FolderLinkOutside", "up/secret.plist", false},
                                           LinkCase{"LinkInside", "alias.plist", true},
                                           LinkCase{"PlainFile", "fixtures/mine.plist", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The tests below share these five records: two hook records from image tactora9 at time 0, then
// an input op at 1 s and two device ops at 1.3 s.
const std::vector<TraceRecord>& sample() {
  static const std::vector<TraceRecord> records = {
      {0, "SpringBoard", "tactora9", "MSHookMessageEx", Json{{"selector", "_menuButtonDown:"}}},
      {0, "SpringBoard", "tactora9", "class_addMethod", Json::object()},
      {1'000'000'000, "input", "scenario", "input.fingerDown", Json{{"line", 3}}},
      {1'300'000'000, "SpringBoard", "device", "device.homePress", Json{{"action", "home"}}},
      {1'300'000'000, "Preferences", "device", "device.paneShown", Json::object()},
  };
  return records;
}

// An empty string leaves that rule off; the patterns passed by the test below all parse, since the
// result is read without a check.
std::vector<std::string> opsShown(const std::string& only, const std::string& hide) {
  TraceFilter filter;
  std::string error;
  if (!only.empty()) filter.only(*TraceFilter::parsePatterns(only, error));
  if (!hide.empty()) filter.hide(*TraceFilter::parsePatterns(hide, error));
  std::vector<std::string> ops;
  for (const auto& r : filter.apply(sample())) ops.push_back(r.op);
  return ops;
}

// A bare pattern matches the op. With proc=SpringBoard shown and by=tactora* hidden, only
// device.homePress is left. Two patterns in one list select a record matching either, giving the
// input op and the Preferences op.
TEST(TraceFilter, OnlyAndHideSelectByGlobOnOpProcOrImage) {
  using V = std::vector<std::string>;
  EXPECT_EQ(opsShown("", "MSHookMessageEx,class_addMethod"),
            (V{"input.fingerDown", "device.homePress", "device.paneShown"}));
  EXPECT_EQ(opsShown("device.*", ""), (V{"device.homePress", "device.paneShown"}));
  EXPECT_EQ(opsShown("proc=SpringBoard", "by=tactora*"), (V{"device.homePress"}));
  EXPECT_EQ(opsShown("op=input.*,proc=Preferences", ""),
            (V{"input.fingerDown", "device.paneShown"}));
  std::string error;
  // image= is not one of the keys, so parsing yields nothing and the error lists the keys it
  // takes.
  EXPECT_FALSE(TraceFilter::parsePatterns("image=tactora9", error));
  EXPECT_NE(error.find("op=, proc= or by="), std::string::npos) << error;
}

// The saved trace is written in both text and JSON-line forms; a trace that matches gives no
// difference in either.
TEST(SavedTrace, TheFirstDifferenceNamesItsLineInEitherForm) {
  std::string text, jsonl;
  for (const auto& r : sample()) {
    text += host::toText(r) + "\n";
    jsonl += host::toJsonLine(r) + "\n";
  }
  EXPECT_FALSE(traceDifference(text, sample()));
  EXPECT_FALSE(traceDifference(jsonl, sample()));
  std::vector<TraceRecord> changed = sample();
  changed[3].args["action"] = "switcher";
  EXPECT_EQ(traceDifference(text, changed),
            "line 4: expected 1.3 SpringBoard device device.homePress action=home; got 1.3 "
            "SpringBoard device device.homePress action=switcher");
  const auto jsonDifference = traceDifference(jsonl, changed);
  ASSERT_TRUE(jsonDifference);
  EXPECT_EQ(jsonDifference->rfind("line 4: expected {", 0), 0u) << *jsonDifference;
  std::vector<TraceRecord> shorter = sample();
  shorter.pop_back();
  EXPECT_EQ(traceDifference(text, shorter),
            "line 5: expected 1.3 Preferences device device.paneShown; got the end of the trace");
}

TEST(JUnitReport, HasACasePerFileWithFailuresAndErrors) {
  RunResult passed, failed, bad;
  passed.fileName = "a.scn";
  passed.expectations = passed.passed = 2;
  failed.fileName = "b<&>.scn";
  failed.expectations = 1;
  failed.failures = {"b.scn:4: expected op x; got \"y\""};
  failed.exitStatus = 1;
  bad.fileName = "c.scn";
  bad.error = "c.scn:1: unknown word";
  bad.exitStatus = 2;
  // Exit status 1 counts as a failure and 2 as an error, giving one of each among three cases,
  // while the passing case has an empty body.
  const std::string xml = junitXml({passed, failed, bad});
  EXPECT_NE(xml.find("<testsuites name=\"tactora-sim\" tests=\"3\" failures=\"1\" errors=\"1\">"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<testcase classname=\"tactora-sim\" name=\"a.scn\">\n    </testcase>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("name=\"b&lt;&amp;&gt;.scn\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<failure message=\"1 expectations: 0 passed, 1 failed\">b.scn:4: expected op "
                     "x; got &quot;y&quot;\n</failure>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<error message=\"c.scn:1: unknown word\">"), std::string::npos) << xml;
}

}  // namespace
