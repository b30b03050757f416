// One scenario file for both OS variants: the `variants` line, the `ios8`/`ios9` line prefixes
// and `$plugin`, how each variant's parse reads them, and the runs and reports that name the
// variant.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/plist.h"
#include "package/package.h"
#include "sim/scenario/report.h"
#include "sim/scenario/runner.h"
#include "sim/scenario/scenario_writer.h"

using namespace sim::scenario;

namespace {

// A file whose variants differ in a setting, a timeline line, an expectation and the image.
constexpr const char* kBoth =
    "variants 8.4 9.3.5 10.0\n"
    "device model iPhone7,2\n"
    "ios8 setting tactora.single int 1\n"
    "ios9 setting tactora.single int 2\n"
    "boot\n"
    "ios9 at 1 finger down\n"
    "at 2 match\n"
    "expect op dlopen by $plugin path=/Library/TC9/$plugin.dylib\n"
    "ios8 expect count 1 op lockButtonDown:\n"
    "ios9 expect count 1 op _lockButtonDown:fromSource:\n";

struct VariantCase {
  const char* variant;
  const char* version;  // the device's systemVersion
  int32_t single;       // the setting its prefix chose
  size_t timeline;      // actions: the ios9 touch is 9.x's only
  const char* image;    // what $plugin became
  const char* lockOp;   // the op of the variant's own expectation
};

class VariantParse : public ::testing::TestWithParam<VariantCase> {};

TEST_P(VariantParse, ReadsTheLinesOfItsVariantOnly) {
  const VariantCase& c = GetParam();
  const Scenario s = parseScenario(kBoth, "both.scn", c.variant);
  EXPECT_EQ(s.variant, c.variant);
  EXPECT_EQ(s.device.info.systemVersion, c.version);
  EXPECT_EQ(s.device.info.model, "iPhone7,2");
  ASSERT_EQ(s.settings.count("tactora.single"), 1u);
  EXPECT_EQ(host::intValue(s.settings.at("tactora.single")), c.single);
  ASSERT_EQ(s.timeline.size(), c.timeline);
  EXPECT_EQ(s.timeline.back().kind, ActionKind::Match);
  EXPECT_EQ(s.timeline.back().line, 7);  // lines keep their numbers in the file
  ASSERT_EQ(s.expectations.size(), 2u);
  EXPECT_EQ(s.expectations[0].filter.by, c.image);
  ASSERT_EQ(s.expectations[0].filter.args.size(), 1u);
  EXPECT_EQ(s.expectations[0].filter.args[0].value,
            std::string("/Library/TC9/") + c.image + ".dylib");
  EXPECT_EQ(s.expectations[1].op, c.lockOp);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, VariantParse,
    ::testing::Values(VariantCase{"8.4", "8.4", 1, 1, "tactora8", "lockButtonDown:"},
                      VariantCase{"9.3.5", "9.3.5", 2, 2, "tactora9",
                                  "_lockButtonDown:fromSource:"},
                      // 10.0 runs iOS 9's SpringBoard, and so do its lines.
                      VariantCase{"10.0", "10.0", 2, 2, "tactora9", "_lockButtonDown:fromSource:"}),
    [](const auto& info) {
      std::string name = info.param.variant;
      std::replace(name.begin(), name.end(), '.', '_');
      return "v" + name;
    });

TEST(VariantParse, AFileRunsOncePerVariantInItsOrder) {
  std::string text = kBoth;
  text.replace(text.find("8.4 9.3.5 10.0"), 14, "9.3.5 8.4");
  const auto scenarios = parseScenarios(text, "both.scn");
  ASSERT_EQ(scenarios.size(), 2u);
  EXPECT_EQ(scenarios[0].variant, "9.3.5");
  EXPECT_EQ(scenarios[1].variant, "8.4");
  EXPECT_EQ(scenarios[1].device.info.systemVersion, "8.4");
  EXPECT_EQ(scenarioVariants(text), (std::vector<std::string>{"9.3.5", "8.4"}));

  // Without a variants line a file is one scenario on its own device line, as it always was.
  const auto plain = parseScenarios("device version 8.4\nboot\n", "plain.scn");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].variant, "");
  EXPECT_EQ(plain[0].device.info.systemVersion, "8.4");
  EXPECT_TRUE(scenarioVariants("device version 8.4\nboot\n").empty());
}

// The variants line is the first line whose first word, unquoted, is `variants`, wherever the
// word stands on its line; a line that does not split into words is passed over.
TEST(VariantParse, TheVariantsLineIsTheFirstWhoseFirstWordIsVariants) {
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {" \tvariants 9.0 8.4 # both\nboot\n", {"9.0", "8.4"}},
      {"\xEF\xBB\xBFvariants 9.0\nboot\n", {"9.0"}},
      {"# notes\ndevice version 8.4\nvariants\t8.4\r\nboot\n", {"8.4"}},
      {"variants \"9.0\" 8.4\nboot\n", {"9.0", "8.4"}},
      {"variants 9.0 \"open\nvariants 8.4\nboot\n", {"8.4"}},
      {"\"variants\" 9.0\nboot\n", {}},
      {"variants#x 9.0\nboot\n", {}},
      {"variantsx 9.0\nboot\n", {}},
      {"variants\"\" 9.0\nboot\n", {}},
      {"# variants 9.0\nboot\n", {}},
  };
  for (const auto& [text, versions] : cases) EXPECT_EQ(scenarioVariants(text), versions) << text;
}

TEST(VariantParse, QuotedDollarsAreWordsAndTheWriterKeepsThemSo) {
  // A quoted "$plugin" is text, in any file; the soak writer quotes a '$' for that reason.
  const Scenario s = parseScenario("boot\nat 1 post \"$plugin\"\nat 2 post a$1\n", "q.scn");
  ASSERT_EQ(s.timeline.size(), 2u);
  EXPECT_EQ(s.timeline[0].name, "$plugin");
  EXPECT_EQ(s.timeline[1].name, "a$1");  // '$' before a non-letter is a plain character
  const Scenario again = parseScenario(writeScenario(s), "again.scn");
  ASSERT_EQ(again.timeline.size(), 2u);
  EXPECT_EQ(again.timeline[0].name, "$plugin");
  EXPECT_EQ(again.timeline[1].name, "a$1");
}

struct VariantErrorCase {
  const char* text;
  const char* variant;  // nullptr: every variant (parseScenarios)
  int line;
  const char* says;
};

TEST(VariantParse, BadInputNamesTheLineAndWhatIsWrong) {
  const VariantErrorCase cases[] = {
      {"ios8 setting a int 1\nboot", nullptr, 1, "'ios8' marks a line of one variant"},
      {"boot\nios9 at 1 match", nullptr, 2, "needs a 'variants' line"},
      {"boot\nexpect op dlopen by $plugin", nullptr, 2, "$plugin stands for the plug-in image"},
      {"variants 8.4\nboot\nexpect op dlopen by $plugn", nullptr, 3, "unknown token '$plugn'"},
      {"variants 8.4\nboot\nexpect op dlopen by $plugin_x", nullptr, 3, "unknown token"},
      {"variants 8.4 9.3.5\ndevice version 8.4\nboot", nullptr, 2,
       "the version comes from the variants line (line 1)"},
      {"device version 9.0\nvariants 8.4\nboot", nullptr, 1,
       "comes from the variants line (line 2)"},
      {"variants\nboot", nullptr, 1, "at least one version"},
      {"variants 8.4 8.4\nboot", nullptr, 1, "variant '8.4' given twice"},
      {"variants 8.x\nboot", nullptr, 1, "bad version '8.x'"},
      {"variants 9.\nboot", nullptr, 1, "bad version '9.'"},
      {"variants 8.4\nvariants 9.3.5\nboot", nullptr, 2, "variants given twice (first at line 1)"},
      {"boot\nvariants 8.4", nullptr, 2, "belongs to the set-up"},
      {"variants 8.4\nios8\nboot", nullptr, 2, "'ios8' needs a line after it"},
      {"variants 8.4 9.3.5\nios8 ios9 boot", nullptr, 2, "a line has one prefix"},
      {"variants 8.4\nios8 variants 9.3.5\nboot", nullptr, 2, "cannot mark 'variants'"},
      {"variants 9.3.5\nios8 setting a int 1\nboot", nullptr, 2, "no variant runs iOS 8"},
      {"variants 8.4 8.3\nboot\nios9 at 1 match", nullptr, 3, "no variant runs iOS 9"},
      {"\"ios8\" boot", nullptr, 1, "starts with a word"},
      // A line of one variant is refused on that variant, and says so.
      {"variants 8.4 9.3.5\nboot\nios9 at soon match", nullptr, 3, "[9.3.5] bad time 'soon'"},
      {"variants 8.4 9.3.5\nboot\nios8 at 1 jump", nullptr, 3, "[8.4] unknown action 'jump'"},
      // A file with variants is parsed for one of them; a plain file for none.
      {"boot\nvariants 8.4 9.3.5", "", 2, "runs once per variant (8.4, 9.3.5): choose one"},
      {"variants 8.4\nboot", "7.0", 1, "no variant '7.0' (variants: 8.4)"},
      {"boot", "8.4", 1, "has no 'variants' line: it cannot run on variant '8.4'"},
  };
  for (const auto& c : cases) {
    try {
      if (c.variant)
        parseScenario(c.text, "dir/case.scn", c.variant);
      else
        parseScenarios(c.text, "dir/case.scn");
      ADD_FAILURE() << "accepted:\n" << c.text;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.line(), c.line) << c.text;
      EXPECT_NE(e.problem().find(c.says), std::string::npos)
          << "message: " << e.what() << "\nwanted: " << c.says;
    }
  }
}

TEST(VariantParse, HostileVariantTextNeverEscapesAsAnythingButAParseError) {
  // The pre-scan for the variants line reads lines the real parse refuses: a broken line must
  // still be refused at its place, not skipped.
  const char* texts[] = {
      "variants \"8.4\nboot",          "variants 8.4\n\"unclosed\nboot", "variants 8.4\x01\nboot",
      "variants 8.4\nios8 \xff\nboot", "variants 8.4 $plugin\nboot",     "ios8 variants 8.4\nboot",
  };
  for (const char* text : texts) {
    try {
      for (const auto& s : parseScenarios(text, "h.scn")) (void)s.end_ns();
    } catch (const ParseError&) {
      continue;
    }
    ADD_FAILURE() << "accepted:\n" << text;
  }
}

TEST(VariantRun, EachVariantRunsAndItsFailuresNameIt) {
  // The same tap on both systems; each variant's own expectation is wrong once, on purpose.
  const auto results = runScenarioVariants(
      "variants 8.4 9.3.5\n"
      "boot\n"
      "at 1 finger down\n"
      "at 1.1 finger up\n"
      "expect op _menuButtonDown: at 1.3 by $plugin\n"
      "ios8 expect op device.homePress at 1.3 action=unlock\n"
      "ios9 expect no op _menuButtonDown: by tactora9\n",
      tactora::installablePackage(), "tap.scn");
  ASSERT_EQ(results.size(), 2u);
  const std::pair<const char*, const char*> expected[] = {
      {"8.4", "tap.scn:6: [8.4] expected op device.homePress at 1.3 action=unlock"},
      {"9.3.5", "tap.scn:7: [9.3.5] expected no op _menuButtonDown:"},
  };
  for (size_t i = 0; i < 2; ++i) {
    const RunResult& r = results[i];
    EXPECT_EQ(r.variant, expected[i].first);
    EXPECT_EQ(r.name(), std::string("tap.scn [") + expected[i].first + "]");
    EXPECT_EQ(r.exitStatus, 1) << r.error;
    EXPECT_EQ(r.expectations, 2);
    EXPECT_EQ(r.passed, 1);  // $plugin named the image that really pressed home
    ASSERT_EQ(r.failures.size(), 1u) << r.traceText();
    EXPECT_EQ(r.failures[0].rfind(expected[i].second, 0), 0u) << r.failures[0];
  }
  // Each ran on its own system.
  auto started = [](const RunResult& r) {
    for (const auto& rec : r.trace)
      if (rec.op == "device.started" && rec.proc == "SpringBoard")
        return host::compactText(rec.args.at("systemVersion"));
    return std::string();
  };
  EXPECT_EQ(started(results[0]), "8.4");
  EXPECT_EQ(started(results[1]), "9.3.5");

  // The report has a case per variant, in one suite for the file.
  const std::string xml = junitXml(results);
  EXPECT_NE(xml.find("<testsuite name=\"tap.scn\" tests=\"2\" failures=\"2\" errors=\"0\">"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<testcase classname=\"tactora-sim\" name=\"tap.scn [8.4]\">"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<testcase classname=\"tactora-sim\" name=\"tap.scn [9.3.5]\">"),
            std::string::npos)
      << xml;
}

TEST(VariantRun, AFileThatDoesNotParseIsOneBadRun) {
  const auto results =
      runScenarioVariants("variants 8.4 9.3.5\nboot\nios9 at 1 jump\n", {}, "b.scn");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].exitStatus, 2);
  EXPECT_EQ(results[0].fileName, "b.scn");
  EXPECT_EQ(results[0].error,
            "b.scn:3: [9.3.5] unknown action 'jump' (finger, sensor, home, lock, "
            "screen, match, message, control-center, app, launch, post, pane, "
            "alert, sheet, file, expect)");
}

}  // namespace
