// The text forms of the trace: times in seconds with the trailing zeros dropped, values in the
// compact form that the text trace and the expectations share, and whole records.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "host/trace.h"

namespace {

struct SecondsCase {
  int64_t t_ns;
  std::string text;
};

void PrintTo(const SecondsCase& c, std::ostream* os) { *os << c.t_ns << " ns"; }

class Seconds : public ::testing::TestWithParam<SecondsCase> {};

// For example, 1630000000 ns gives "1.63", while 2000000000 ns gives "2.0", keeping one fraction
// digit.
TEST_P(Seconds, DropTheTrailingZerosButKeepOneFractionDigit) {
  EXPECT_EQ(host::formatSeconds(GetParam().t_ns), GetParam().text);
}

// The JSON forms carry the number that the text reads as, to the last bit.
TEST_P(Seconds, AsJsonAreTheNumberTheTextReadsAs) {
  // Parsing the expected text picks the double nearest its decimal. secondsJson must land on that
  // same double even past 2^53 ns, for example at 9007199254740993.
  EXPECT_EQ(host::secondsJson(GetParam().t_ns).dump(), host::Json::parse(GetParam().text).dump());
}

// The cases include 1 ns and -1 ns in the ninth fraction digit, values either side of 2^53
// (9007199254740991 is 2^53 − 1), and both int64_t extremes. The smallest of these has no positive
// int64_t of the same magnitude.
INSTANTIATE_TEST_SUITE_P(
    Times, Seconds,
    ::testing::Values(SecondsCase{0, "0.0"}, SecondsCase{1, "0.000000001"},
                      SecondsCase{1630000000, "1.63"}, SecondsCase{2000000000, "2.0"},
                      SecondsCase{100000000, "0.1"}, SecondsCase{-1500000000, "-1.5"},
                      SecondsCase{-1, "-0.000000001"}, SecondsCase{7200123456789, "7200.123456789"},
                      SecondsCase{9007199254740991, "9007199.254740991"},
                      SecondsCase{9007199254740993, "9007199.254740993"},
                      SecondsCase{-9007199254740993, "-9007199.254740993"},
                      SecondsCase{std::numeric_limits<int64_t>::max(), "9223372036.854775807"},
                      SecondsCase{std::numeric_limits<int64_t>::min(), "-9223372036.854775808"}));

struct CompactCase {
  std::string name;
  host::Json value;
  std::string text;
};

void PrintTo(const CompactCase& c, std::ostream* os) { *os << c.name; }

class Compact : public ::testing::TestWithParam<CompactCase> {};

// Strings are written without quotes. Arrays are space-separated, and objects are written as
// key=value pairs in the order they were inserted: in Nested, b comes before a. A whole real keeps
// ".0".
TEST_P(Compact, WritesStringsBareAndEverythingElseAsJson) {
  EXPECT_EQ(host::compactText(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Compact,
    ::testing::Values(CompactCase{"String", "a b", "a b"}, CompactCase{"Empty", "", ""},
                      CompactCase{"Unsigned", host::Json(uint64_t(18446744073709551615ULL)),
                                  "18446744073709551615"},
                      CompactCase{"Negative", host::Json(int64_t(-42)), "-42"},
                      CompactCase{"Smallest", host::Json(std::numeric_limits<int64_t>::min()),
                                  "-9223372036854775808"},
                      CompactCase{"Zero", host::Json(0), "0"},
                      CompactCase{"Real", host::Json(0.1), "0.1"},
                      CompactCase{"WholeReal", host::Json(30.0), "30.0"},
                      CompactCase{"Bools", host::Json::array({true, false}), "[true false]"},
                      CompactCase{"Null", host::Json(nullptr), "null"},
                      CompactCase{"EmptyObject", host::Json::object(), "{}"},
                      CompactCase{"EmptyArray", host::Json::array(), "[]"},
                      CompactCase{"Nested",
                                  host::Json{{"b", 1},
                                             {"a", host::Json::array({"x", nullptr, -3, 1.5})},
                                             {"c", host::Json{{"d", host::Json::object()}}}},
                                  "{b=1 a=[x null -3 1.5] c={d={}}}"}),
    [](const auto& info) { return info.param.name; });

TEST(TextRecord, ListsTimeProcessImageOpAndEachArgumentInOrder) {
  host::TraceRecord r{4300000000, "SpringBoard", "tactora9",
                      "_menuButtonDown:", host::Json::object()};
  r.args["self"] = "SpringBoard";
  r.args["_menuButtonDown"] = host::Json{{"usagePage", 12}, {"down", 1}};
  r.args["passedOn"] = true;
  // An empty args object leaves only the four words of time, process, image and op, as the second
  // check shows.
  EXPECT_EQ(host::toText(r),
            "4.3 SpringBoard tactora9 _menuButtonDown: self=SpringBoard "
            "_menuButtonDown={usagePage=12 down=1} passedOn=true");
  EXPECT_EQ(host::toText({0, "P", "device", "device.a", host::Json::object()}),
            "0.0 P device device.a");
}

// A JSON Lines record is the object {t, proc, by, op, args} in that order, strings escaped.
TEST(JsonLineRecord, IsTheWholeObjectDumped) {
  // The quote in proc and the newline in op check string escaping. 2300000000 ns becomes 2.3.
  host::TraceRecord r{2300000000, "Spring\"Board", "tactora9", "op\n", host::Json::object()};
  r.args["list"] = host::Json::array({1, "a\\b", 0.5});
  host::Json whole = host::Json::object();
  whole["t"] = 2.3;
  whole["proc"] = r.proc;
  whole["by"] = r.by;
  whole["op"] = r.op;
  whole["args"] = r.args;
  EXPECT_EQ(host::toJsonLine(r), whole.dump());
  // The literal fixes the exact bytes, including the field order and the escapes, apart from
  // whatever the library's own dump produces.
  EXPECT_EQ(
      host::toJsonLine(r),
      R"({"t":2.3,"proc":"Spring\"Board","by":"tactora9","op":"op\n","args":{"list":[1,"a\\b",0.5]}})");
}

}  // namespace
