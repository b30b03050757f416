// Trace expectations against a hand-built trace: which records each filter selects, and what a
// failure says was found instead.
#include <gtest/gtest.h>

#include "sim/scenario/expect.h"

using namespace sim::scenario;
using host::Json;
using host::TraceRecord;

namespace {

// Trace times are in nanoseconds, so 500 * ms is 0.5 seconds in the expectation lines.
constexpr int64_t ms = 1'000'000;

const std::vector<TraceRecord>& trace() {
  // The vector order is the trace order. notify_post shares the instant 0.5 with the first down
  // but comes after it, which the sequence cases rely on.
  static const std::vector<TraceRecord> records = {
      {0, "SpringBoard", "device", "device.boot", Json::object()},
      {500 * ms, "SpringBoard", "tactora9",
       "_menuButtonDown:", Json{{"event", Json{{"down", 1}, {"time", 0.5}}}}},
      {500 * ms, "SpringBoard", "tactora9", "notify_post", Json{{"name", "tc8_x"}}},
      {600 * ms, "SpringBoard", "tactora9", "_menuButtonUp:", Json{{"event", Json{{"down", 0}}}}},
      {1200 * ms, "mediaserverd", "tactora8", "AudioServicesPlaySystemSound",
       Json{{"sound", 1519}, {"list", Json::array({1, 2})}, {"a.b", 3}}},
      {1300 * ms, "SpringBoard", "tactora9",
       "_menuButtonDown:", Json{{"event", Json{{"down", 1}}}}},
  };
  return records;
}

TraceExpectation expectation(const std::string& line) {
  // Each expectation line follows a "boot" line, and the test takes the first parsed expectation
  // as the given line.
  const Scenario s = parseScenario("boot\n" + line, "t.scn");
  return s.expectations.at(0);
}

struct Case {
  const char* line;
  bool holds;
};

TEST(ScenarioExpect, FiltersSelectTheRightRecords) {
  // Times can be seconds or "ms". "at" needs an exact match, and "from" and "to" include both
  // ends. A dotted key steps into objects, and a number steps into arrays, so list.1 is the second
  // item and list.2 is out of range. A whole key with a dot, a.b, still matches. Values must match
  // exactly: tc8 does not match tc8_x.
  const Case cases[] = {
      {"expect op _menuButtonDown:", true},
      {"expect op _menuButtonDown: at 0.5", true},
      {"expect op _menuButtonDown: at 500ms", true},
      {"expect op _menuButtonDown: at 0.55", false},
      {"expect op _menuButtonDown: at 0.6", false},          // the up is there, not the down
      {"expect op _menuButtonDown: from 0.6 to 1.3", true},  // both ends count
      {"expect op _menuButtonDown: from 0.51 to 1.29", false},
      {"expect op _menuButtonDown: from 1.3", true},
      {"expect op _menuButtonDown: from 1.31", false},
      {"expect op _menuButtonUp: to 0.6", true},
      {"expect op _menuButtonUp: to 0.59", false},
      {"expect op _menuButtonDown: proc SpringBoard by tactora9", true},
      {"expect op _menuButtonDown: proc mediaserverd", false},
      {"expect op _menuButtonDown: by tactora8", false},
      {"expect op device.boot by device at 0", true},
      {"expect op _menuButtonDown: at 0.5 event.down=1 event.time=0.5", true},
      {"expect op _menuButtonDown: at 0.5 event.down=0", false},
      {"expect op _menuButtonDown: event.missing=1", false},
      {"expect op _menuButtonDown: event.down.deeper=1", false},
      {"expect op _menuButtonUp: event={down=0}", true},  // a whole object, as compact text
      {"expect op _menuButtonUp: \"event={down=0}\"", true},
      {"expect op AudioServicesPlaySystemSound sound=1519 list.1=2", true},
      {"expect op AudioServicesPlaySystemSound list=\"[1 2]\"", true},
      {"expect op AudioServicesPlaySystemSound list.2=2", false},
      {"expect op AudioServicesPlaySystemSound a.b=3", true},  // a key with a dot in it
      {"expect op notify_post name=tc8_x", true},
      {"expect op notify_post name=tc8", false},
      {"expect op nothing", false},
      {"expect no op _menuButtonUp: from 0.7", true},
      {"expect no op _menuButtonUp:", false},
      {"expect no op _menuButtonDown: event.down=0", true},
      {"expect no op nothing", true},
      {"expect count 2 op _menuButtonDown:", true},
      {"expect count 1 op _menuButtonDown:", false},
      {"expect count 3 op _menuButtonDown:", false},
      {"expect count 1 op _menuButtonDown: from 1 event.down=1", true},
      {"expect count 0 op nothing", true},
      {"expect count 0 op _menuButtonDown:", false},
      {"expect sequence _menuButtonDown: _menuButtonUp: _menuButtonDown:", true},
      {"expect sequence device.boot AudioServicesPlaySystemSound", true},
      {"expect sequence notify_post _menuButtonUp:", true},
      {"expect sequence _menuButtonDown: notify_post", true},  // same instant, later in the trace
      {"expect sequence notify_post _menuButtonDown:", true},  // the later down follows it
      {"expect sequence _menuButtonUp: notify_post", false},
      {"expect sequence _menuButtonDown: _menuButtonDown: _menuButtonDown:", false},
      {"expect sequence AudioServicesPlaySystemSound _menuButtonUp:", false},
      {"expect sequence nothing", false},
  };
  // "count" needs an exact number of matches, and "no op" holds only when nothing matches. Each
  // sequence step must come later in the trace than the one before it, so three downs fail with
  // only two, and an up at 0.6 has no notify_post after it.
  for (const auto& c : cases) {
    // check returns an optional failure message, and no value means that the expectation holds.
    const auto failure = check(expectation(c.line), trace());
    // When a row fails, the failure text is printed with the line.
    EXPECT_EQ(!failure.has_value(), c.holds) << c.line << "\n" << failure.value_or("");
  }
}

struct MessageCase {
  const char* line;
  const char* says;
};

TEST(ScenarioExpect, FailuresSayWhatWasExpectedAndWhatWasFound) {
  // Each row's text is searched for as a substring of the message, so some rows give only a
  // prefix, such as "got 2: 0.5 ". Records print as time, process, second field, op and compact
  // arguments, and "from 1" is printed back as 1.0.
  const MessageCase cases[] = {
      {"expect op _menuButtonDown: at 0.55 event.down=1",
       "expected op _menuButtonDown: at 0.55 event.down=1; got 2 _menuButtonDown: records, none "
       "matching; nearest: 0.5 SpringBoard tactora9 _menuButtonDown: event={down=1 time=0.5} | 1.3 "
       "SpringBoard tactora9 _menuButtonDown: event={down=1}"},
      {"expect op nothing from 1", "expected op nothing from 1.0; got no nothing record"},
      {"expect no op _menuButtonDown: proc SpringBoard",
       "expected no op _menuButtonDown: proc SpringBoard; got 2: 0.5 SpringBoard tactora9 "
       "_menuButtonDown: event={down=1 time=0.5} | 1.3 SpringBoard"},
      {"expect count 1 op _menuButtonDown:", "expected count 1 op _menuButtonDown:; got 2: 0.5 "},
      {"expect count 1 op _menuButtonUp: to 0.1",
       "got 0 (1 _menuButtonUp: record, none matching; nearest: 0.6 SpringBoard tactora9 "
       "_menuButtonUp: event={down=0})"},
      {"expect sequence _menuButtonDown: _menuButtonUp: notify_post",
       "expected sequence _menuButtonDown: _menuButtonUp: notify_post; got _menuButtonDown: at "
       "0.5, _menuButtonUp: at 0.6, then no notify_post after that (notify_post at 0.5)"},
      {"expect sequence nothing _menuButtonUp:", "got no nothing (no nothing record at all)"},
  };
  for (const auto& c : cases) {
    const auto failure = check(expectation(c.line), trace());
    // Every line here should fail, and ASSERT_TRUE stops the test before it dereferences a missing
    // message.
    ASSERT_TRUE(failure) << c.line;
    EXPECT_NE(failure->find(c.says), std::string::npos)
        << "message: " << *failure << "\nwanted: " << c.says;
  }
}

TEST(ScenarioExpect, NearestRecordsAreTheClosestInTime) {
  std::vector<TraceRecord> records;
  for (int i = 0; i < 10; ++i)
    records.push_back({i * 100 * ms, "SpringBoard", "device", "device.tick", Json{{"n", i}}});
  const auto failure = check(expectation("expect op device.tick at 0.52 n=5"), records);
  ASSERT_TRUE(failure);
  // Ticks 4, 5 and 6 lie nearest to 0.52; the others are left out.
  EXPECT_NE(failure->find("10 device.tick records, none matching; nearest: 0.4 SpringBoard "
                          "device device.tick n=4 | 0.5 SpringBoard device device.tick n=5 | 0.6 "),
            std::string::npos)
      << *failure;
  // Tick 3 lies 0.22 from 0.52 and tick 7 lies 0.18. Ticks 4, 5 and 6 lie 0.12, 0.02 and 0.08 away
  // and are listed in time order.
  EXPECT_EQ(failure->find("n=3"), std::string::npos) << *failure;
  EXPECT_EQ(failure->find("n=7"), std::string::npos) << *failure;
}

TEST(ScenarioExpect, ArgPathsStepThroughObjectsAndArrays) {
  // The key "k.dotted" contains a dot, and "list" holds an array of objects.
  const Json args = Json::parse(R"({"event":{"down":1,"list":[{"x":"y"}]},"k.dotted":{"v":2}})");
  // "event.list.0.x" steps into two objects, then index 0 of the array, then key x, giving "y".
  ASSERT_TRUE(argAt(args, "event.list.0.x"));
  EXPECT_EQ(*argAt(args, "event.list.0.x"), "y");
  // "k.dotted.v" finds the dotted key as a whole and then v inside it, giving 2.
  ASSERT_TRUE(argAt(args, "k.dotted.v"));
  EXPECT_EQ(*argAt(args, "k.dotted.v"), 2);
  // Index 1 is past the end of the one-item list, and -1 is not taken as an index. A trailing dot
  // and an empty path find nothing either.
  EXPECT_FALSE(argAt(args, "event.list.1"));
  EXPECT_FALSE(argAt(args, "event.list.-1"));
  EXPECT_FALSE(argAt(args, "event."));
  EXPECT_FALSE(argAt(args, ""));
}

}  // namespace
