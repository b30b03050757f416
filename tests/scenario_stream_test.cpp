// A scenario checked whole and then played as it is read again: a timeline in time order is not
// held, every line is still checked before anything runs, and a text that reads differently as
// it plays stops the run at its line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim/scenario/runner.h"
#include "sim/scenario/scenario.h"
#include "sim/scenario/scenario_text.h"

using namespace sim::scenario;

namespace {

// What a line of the timeline is, in a form two parses can be compared by.
std::vector<std::string> played(const Scenario& s) {
  std::vector<std::string> out;
  TimelineReader reader(s);
  while (const Action* a = reader.next())
    out.push_back(std::to_string(a->line) + "@" + std::to_string(a->t_ns) + ":" +
                  std::to_string(int(a->kind)) + ":" + a->name);
  return out;
}

std::shared_ptr<ScenarioText> fileWith(const std::string& text) {
  std::FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
  return fileText(f, "s.scn");
}

struct OrderCase {
  const char* name;
  const char* text;
  bool held;
  const char* variant = "";
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class TimelineOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(TimelineOrder, IsPlayedAsParseScenarioSortsIt) {
  const Scenario parsed = parseScenario(GetParam().text, "s.scn", GetParam().variant);
  for (const auto& source : {textView(GetParam().text), fileWith(GetParam().text)}) {
    const Scenario read = readScenario(source, "s.scn", GetParam().variant);
    EXPECT_EQ(!read.timeline.empty(), GetParam().held);
    EXPECT_EQ(bool(read.unheld), !GetParam().held);
    EXPECT_EQ(played(read), played(parsed));
    EXPECT_EQ(played(read), played(read)) << "a second play reads the text again";
    EXPECT_EQ(read.end_ns(), parsed.end_ns());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, TimelineOrder,
    ::testing::Values(
        OrderCase{"InOrderWithEqualTimes",
                  "\xEF\xBB\xBF# a day\nboot\nat 1 finger down\nexpect op device.locked\n"
                  "at 1 finger up\nat 2 pane set vibrat bool true\nat 2.5 expect state "
                  "screenOn=true\nrun 4",
                  false},
        OrderCase{"OutOfOrder", "boot\nat 2 match\nat 1 finger down\nat 1 finger up\n", true},
        // In order on iOS 9, where the iOS 8 line is not read.
        OrderCase{"OneVariant",
                  "variants 8.4 9.3.5\nboot\nat 0.5 launch x\nios8 at 0.2 match\n"
                  "ios9 at 1 finger down\n",
                  false, "9.3.5"},
        OrderCase{"NoTimeline", "boot\nexpect no op device.locked\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScenarioStream, ABadLastLineStopsTheFileBeforeAnythingRuns) {
  std::string text = "boot\n";
  for (int i = 1; i <= 200; ++i) text += "at " + std::to_string(i) + " finger down\n";
  text += "at 201 finger sideways\n";
  const RunResult r = runScenarioText(text, {}, "long.scn");
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.error.rfind("long.scn:202: bad finger 'sideways'", 0), 0u) << r.error;
  EXPECT_TRUE(r.trace.empty()) << "nothing ran";
}

struct ChangeCase {
  const char* name;
  const char* after;  // the same size as the text checked
  const char* error;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ChangedText : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedText, StopsTheRunAtItsLine) {
  std::string text = "boot\nat 1 finger down\nat 2 finger up\n";
  const Scenario s = readScenario(textView(text), "s.scn");
  ASSERT_EQ(text.size(), std::string(GetParam().after).size());
  text = GetParam().after;  // the view sees the new bytes: same size, same buffer
  const RunResult r = runScenario(s, {});
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.error.rfind(GetParam().error, 0), 0u) << r.error;
  EXPECT_FALSE(r.trace.empty()) << "the first line played";
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ChangedText,
    ::testing::Values(ChangeCase{"Unparsable", "boot\nat 1 finger down\nat 2 finger ux\n",
                                 "s.scn:3: bad finger 'ux'"},
                      ChangeCase{"OutOfOrder", "boot\nat 1 finger down\nat 0 finger up\n",
                                 "s.scn:3: the scenario file changed while it ran"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
