// The trace's own JSON writer and the recorders' shortcuts: the JSON Lines text must be exactly
// what dumping the record through the JSON library gives, and a record nobody reads is neither
// kept nor asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "host/trace.h"
#include "host/trace_fields.h"

namespace {

using host::Json;

struct JsonCase {
  std::string name;
  Json value;
};

void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

class JsonText : public ::testing::TestWithParam<JsonCase> {};

// appendJson adds to an existing string, so starting from "prefix" checks that it keeps what is
// there, and everything after it must equal the library's own dump byte for byte.
TEST_P(JsonText, IsWhatTheLibraryDumps) {
  std::string out = "prefix";
  host::appendJson(out, GetParam().value);
  EXPECT_EQ(out, "prefix" + GetParam().value.dump());
}

// The cases cover strings with escapes, control bytes and multi-byte UTF-8, including escapes at
// the eighth byte and past it; doubles at the edges: negative zero, subnormal, largest, NaN,
// infinity, and a float widened to double; the largest unsigned and smallest signed 64-bit
// integers; and empty and nested containers. The last lambda makes each case's name the suffix of
// its test name.
INSTANTIATE_TEST_SUITE_P(
    Values, JsonText,
    ::testing::Values(
        JsonCase{"Plain", "SpringBoard"}, JsonCase{"Empty", ""},
        JsonCase{"Escapes", "q\" b\\ \b \t \n \f \r /"},
        JsonCase{"ControlBytes", std::string("\x01 \x1f \x7f \0 end", 12)},
        JsonCase{"Utf8", "caf\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x91\x8d \" \n"},
        // Past the first eight bytes, each kind of byte that is not written as it is.
        JsonCase{"LongEscapes", "com.brindlefox.\"quoted\" back\\slash \x1f\x7f tab\t end"},
        JsonCase{"LongUtf8", "com.brindlefox.caf\xc3\xa9 \xe2\x86\x92 end"},
        JsonCase{"EscapeAtEighthByte", "abcdefg\n"}, JsonCase{"Zero", 0.0},
        JsonCase{"NegativeZero", -0.0}, JsonCase{"Tenth", 0.1}, JsonCase{"Third", 1.0 / 3},
        JsonCase{"Whole", 30.0}, JsonCase{"Small", 1e-5}, JsonCase{"SmallFixed", 0.0001},
        JsonCase{"Large", 1e16}, JsonCase{"LargeFixed", 1e15},
        JsonCase{"Huge", 1.7976931348623157e308}, JsonCase{"Tiny", 5e-324},
        JsonCase{"Float", double(0.1f)}, JsonCase{"NaN", std::numeric_limits<double>::quiet_NaN()},
        JsonCase{"Infinity", -std::numeric_limits<double>::infinity()},
        JsonCase{"Unsigned", uint64_t(18446744073709551615ULL)},
        JsonCase{"Smallest", std::numeric_limits<int64_t>::min()}, JsonCase{"Bool", false},
        JsonCase{"Null", nullptr}, JsonCase{"EmptyObject", Json::object()},
        JsonCase{"EmptyArray", Json::array()},
        JsonCase{"Nested", Json{{"z\n", 1},
                                {"a", Json::array({"x", nullptr, -3, 1.5, Json::array()})},
                                {"c", Json{{"d", Json::object()}, {"e", true}}}}}),
    [](const auto& info) { return info.param.name; });

// The bad byte comes right after one plain byte in the first string and after a longer plain run
// in the second. appendJson must throw the same type_error that dump does in both.
TEST(JsonText, RefusesInvalidUtf8AsTheLibraryDoes) {
  for (const std::string text : {"a\xff", "com.brindlefox.\xff"}) {
    const Json bad = text;
    std::string out;
    EXPECT_THROW(bad.dump(), Json::type_error);
    EXPECT_THROW(host::appendJson(out, bad), Json::type_error);
  }
}

// Every time a run can reach, and the extremes: the "t" field is the number the library writes
// for it, and the text trace's time is formatSeconds'.
TEST(JsonLineRecord, TimeIsTheLibrarysNumberAtEveryScale) {
  // A fixed seed of 19 gives the same 20000 times on every run.
  std::mt19937_64 random(19);
  for (int i = 0; i < 20000; ++i) {
    const int shift = i % 63;
    // A shift of 1 to 63 places spreads the magnitudes from about 2^62 down to 0 or 1. For
    // example, i = 62 shifts by 63, leaving random() >> 63, which is 0 or 1. A shift of at least
    // one keeps the value inside int64_t before the cast. Odd i stays positive and even i is
    // negated.
    const int64_t t_ns = int64_t(random() >> (1 + shift)) * (i % 2 ? 1 : -1);
    host::TraceRecord r{t_ns, "P", "device", "device.x", Json::object()};
    Json whole = Json::object();
    whole["t"] = host::secondsJson(t_ns);
    whole["proc"] = r.proc;
    whole["by"] = r.by;
    whole["op"] = r.op;
    whole["args"] = r.args;
    // toJsonLine must match an object built field by field in the order t, proc, by, op, args.
    // ASSERT stops at the first time that differs and prints it in nanoseconds.
    ASSERT_EQ(host::toJsonLine(r), whole.dump()) << t_ns << " ns";
    // The text trace's time too, each written twice as the records of one moment are.
    for (int again = 0; again < 2; ++again)
      ASSERT_EQ(host::toText(r), host::formatSeconds(t_ns) + " P device device.x") << t_ns;
  }
}

TEST(JsonLineRecord, AppendsToWhatIsThere) {
  std::string out = "x";
  // One second, 1000000000 ns, is written as 1.0: a whole number still carries a fraction digit.
  host::appendJsonLine(out, {1000000000, "P", "device", "device.x", Json{{"a", 1}}});
  EXPECT_EQ(out, R"(x{"t":1.0,"proc":"P","by":"device","op":"device.x","args":{"a":1}})");
}

// keep sets the trace's keep rule and sink says whether a counting sink is attached. The wants
// fields are the expected answers of wantsAny, wants("a") and wants("b").
struct WantCase {
  std::string name;
  void (*keep)(host::Trace&);
  bool sink;
  bool wantsAny, wantsA, wantsB;
  size_t kept;  // of one record of "a" and one of "b"
};

void PrintTo(const WantCase& c, std::ostream* os) { *os << c.name; }

class Wants : public ::testing::TestWithParam<WantCase> {};

// Counts every record the trace hands it, whether or not the trace keeps it.
class CountingSink : public host::TraceSink {
 public:
  void record(const host::TraceRecord&) override { ++seen; }
  int seen = 0;
};

TEST_P(Wants, AsksForExactlyTheRecordsSomeoneReads) {
  const WantCase& c = GetParam();
  host::Trace trace;
  c.keep(trace);
  CountingSink sink;
  if (c.sink) trace.addSink(sink);
  // The keep rule is set and the sink attached before these questions, so each answer reflects
  // both of them.
  EXPECT_EQ(trace.wantsAny(), c.wantsAny);
  EXPECT_EQ(trace.wants("a"), c.wantsA);
  EXPECT_EQ(trace.wants("b"), c.wantsB);
  trace.add({0, "P", "device", "a", Json::object()});
  trace.add({0, "P", "device", "b", Json::object()});
  EXPECT_EQ(trace.records().size(), c.kept);
  // A sink sees both records whenever it is attached, whatever the rule keeps. NoneWithSink, for
  // example, keeps 0 records while the sink sees 2.
  EXPECT_EQ(sink.seen, c.sink ? 2 : 0);
  trace.removeSink(sink);
}

// A sink makes the trace want every op, even under keepNone. keepOnlyOps wants only the ops it
// names. A predicate given to keepOnly gets a yes from wants for every op, even though it keeps
// only the records it accepts.
INSTANTIATE_TEST_SUITE_P(
    Rules, Wants,
    ::testing::Values(
        WantCase{"All", [](host::Trace& t) { t.keepAll(); }, false, true, true, true, 2},
        WantCase{"None", [](host::Trace& t) { t.keepNone(); }, false, false, false, false, 0},
        WantCase{"NoneWithSink", [](host::Trace& t) { t.keepNone(); }, true, true, true, true, 0},
        WantCase{"Ops", [](host::Trace& t) { t.keepOnlyOps({"b"}); }, false, true, false, true, 1},
        WantCase{"OpsWithSink", [](host::Trace& t) { t.keepOnlyOps({"b"}); }, true, true, true,
                 true, 1},
        WantCase{"OpsThenAll",
                 [](host::Trace& t) {
                   t.keepOnlyOps({"b"});
                   // keepAll replaces the op list instead of adding to it, so both records are
                   // kept.
                   t.keepAll();
                 },
                 false, true, true, true, 2},
        WantCase{"Rule",
                 [](host::Trace& t) {
                   // wants gets only an op name, not a record, so it reports both "a" and "b" as
                   // wanted. Only "a" is kept.
                   t.keepOnly([](const host::TraceRecord& r) { return r.op == "a"; });
                 },
                 false, true, true, true, 1}),
    [](const auto& info) { return info.param.name; });

// A recorder's fields make the JSON its braced list would have made, kinds of number included.
TEST(TraceFields, MakeTheJsonOfTheSameBracedList) {
  // Each value has a different C++ type: signed long, unsigned, bool, string literal, std::string,
  // nested Json and double. Each field's conversion is therefore checked against the braced-list
  // conversion of that same type.
  const long code = -1;
  const unsigned count = 5;
  const std::string app = "com.apple.Maps";
  const Json nested = Json{{"usagePage", 12}, {"down", 1}};
  // TraceFields is taken by value, so a braced list at the call builds the fields the way a
  // recorder's call does.
  auto fields = [&](host::TraceFields f) { return host::traceArgs(f); };
  const Json made = fields({{"code", code},
                            {"count", count},
                            {"on", true},
                            {"action", "wake"},
                            {"app", app},
                            {"event", nested},
                            {"strength", 0.5}});
  const Json braced = Json{{"code", code}, {"count", count},  {"on", true},     {"action", "wake"},
                           {"app", app},   {"event", nested}, {"strength", 0.5}};
  EXPECT_EQ(made.dump(), braced.dump());
  EXPECT_EQ(made, braced);
  // Dump and equality alone could miss a number stored as a different kind: 5 held as signed and
  // as unsigned both dump as "5" and compare equal. The per-key type check catches that.
  for (const auto& [key, value] : braced.items()) EXPECT_EQ(made[key].type(), value.type()) << key;
  // An empty field list must give an empty object.
  EXPECT_EQ(fields({}), Json::object());
}

// A record written straight from its recorder's fields reads exactly as the record made from
// them (its arguments built as JSON), in both forms, for every kind of value a field holds.
TEST(TraceFields, WriteAsTheRecordMadeFromThem) {
  // Holds each plist kind: floats, a mixed array, a string with UTF-8 and quotes, data bytes, a
  // date and a nested dictionary.
  const host::PDict pattern = {{"Intensity", host::PFloat{0.1f}},
                               {"OnDuration", host::PFloat{30.0f}},
                               {"VibePattern", host::PArray{true, host::PFloat{1e-7f}, 2.5}},
                               {"note", "caf\xc3\xa9 \"q\""},
                               {"data", host::PData{{1, 2, 3}}},
                               {"date", host::PDate{12.25}},
                               {"nested", host::PDict{{"n", int64_t(-4)}}}};
  const host::PValue value = host::PArray{int64_t(1), "x y", host::PDict{}};
  const Json nested = Json{{"usagePage", 12}, {"name", "a\tb"}};
  const std::string text = "com.brindlefox.tactora8.vibrate.not6s";
  // Writes a view straight from the fields and compares it, as a JSON line and as text, with the
  // TraceRecord that toRecord makes from the same view. The JSON line is also compared with a
  // library dump of that record.
  auto check = [](std::string_view name, host::TraceFields f) {
    const host::TraceRecordView view(8640000000, "SpringBoard", "tactora9", "op",
                                     std::span<const host::TraceField>(f.begin(), f.size()));
    const host::TraceRecord made = host::toRecord(view);
    EXPECT_EQ(host::toJsonLine(view), host::toJsonLine(made)) << name;
    EXPECT_EQ(host::toText(view), host::toText(made)) << name;
    Json whole = Json::object();
    whole["t"] = host::secondsJson(made.t_ns);
    whole["proc"] = made.proc;
    whole["by"] = made.by;
    whole["op"] = made.op;
    whole["args"] = made.args;
    EXPECT_EQ(host::toJsonLine(view), whole.dump()) << name;
  };
  check("none", {});
  check("scalars", {{"null", nullptr},
                    {"on", false},
                    {"code", -3},
                    {"count", 7u},
                    {"strength", 0.5},
                    {"float", host::TraceFloat{0.1f}},
                    {"whole", host::TraceFloat{30.0f}},
                    {"name", text},
                    {"view", std::string_view("a\nb")}});
  check("plist", {{"pattern", pattern}, {"value", value}, {"empty", host::PDict{}}});
  check("json", {{"event", nested}, {"list", Json::array({1, "two", nullptr})}});
  check("repeated key keeps the first", {{"a", 1}, {"b", 2}, {"a", "again"}});
  // Floats of every scale, each written twice (the writer keeps the text of floats it has seen).
  std::mt19937 random(8);
  // Random 32-bit patterns copied into a float reach every exponent, including subnormals and
  // possibly NaN or infinity. memcpy does the copy without breaking aliasing rules.
  for (int i = 0; i < 400; ++i) {
    uint32_t bits = random();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    check("float", {{"f", host::TraceFloat{f}}, {"again", host::TraceFloat{f}}});
  }
}

}  // namespace
