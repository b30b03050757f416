// The trace goes to its output as it is recorded, and a run keeps in memory only the records its
// expectations read: the output and every expectation's result are the same as with the whole
// trace kept, and a run that asks for nothing keeps nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "host/timer_log.h"
#include "host/trace.h"
#include "package/package.h"
#include "sim/scenario/runner.h"

namespace {

using sim::scenario::RunOptions;
using sim::scenario::RunResult;

std::string readSource(const std::string& file) {
  std::ifstream in(std::string(TACTORA_SOURCE_DIR) + "/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

RunResult run(const std::string& text, const RunOptions& options, const std::string& variant = {}) {
  return sim::scenario::runScenarioText(text, tactora::installablePackage(), "t.scn", options,
                                        variant);
}

// Keeps only what the expectations read, as tactora-sim runs unless a picture needs the whole run.
RunOptions keepingExpected() {
  RunOptions options;
  options.keep = RunOptions::Keep::Expected;
  return options;
}

std::string lines(const std::vector<host::TraceRecord>& records) {
  std::string out;
  for (const auto& r : records) out += host::toText(r) + "\n";
  return out;
}

// Taps and a hold with expectations on three ops only: one holds, one fails (its message quotes
// the nearest records of its op), and a sequence reads two ops in order.
constexpr const char* kFewOps = R"(device version 9.3.5 model iPhone7,2 passcode off
boot
at 1 finger down
at 1.1 finger up
at 2 finger down
at 2.1 finger up
at 2.2 finger down
at 2.25 finger up
at 4 finger down
at 5 finger up
expect op device.sensorEvent at 1 code=1
expect op device.screenOn at 3
expect sequence device.sensorEvent device.reachability
)";

TEST(TraceKeep, ARunKeepsOnlyTheRecordsOfTheOpsItsExpectationsRead) {
  const RunResult whole = run(kFewOps, {});
  const RunResult kept = run(kFewOps, keepingExpected());

  const std::set<std::string> read = {"device.sensorEvent", "device.screenOn",
                                      "device.reachability"};
  std::vector<host::TraceRecord> expected;
  for (const auto& r : whole.trace)
    if (read.count(r.op)) expected.push_back(r);
  ASSERT_LT(expected.size(), whole.trace.size()) << "the fixture must record other ops too";
  EXPECT_EQ(lines(kept.trace), lines(expected));
  EXPECT_TRUE(kept.timers.empty());

  // Every expectation reads the same from the records kept as from the whole trace.
  ASSERT_EQ(whole.failures.size(), 1u) << "the fixture has one failing expectation";
  EXPECT_NE(whole.failures[0].find("nearest"), std::string::npos) << whole.failures[0];
  EXPECT_EQ(kept.failures, whole.failures);
  EXPECT_EQ(kept.expectations, whole.expectations);
  EXPECT_EQ(kept.passed, whole.passed);
  EXPECT_EQ(kept.exitStatus, whole.exitStatus);
}

TEST(TraceKeep, ARunThatAsksForNoRecordKeepsNone) {
  std::vector<std::string> seen;
  RunOptions options = keepingExpected();
  options.output = [&](const host::TraceRecordView& r) { seen.emplace_back(r.op); };
  const RunResult r =
      run("device version 9.3.5 passcode off\nboot\nat 1 finger down\nat 1.1 finger up\n"
          "at 1.2 expect state fingerOnSensor=false\n",
          options);
  EXPECT_EQ(r.exitStatus, 0) << r.error;
  EXPECT_TRUE(r.trace.empty());
  EXPECT_TRUE(r.timers.empty());
  EXPECT_GT(seen.size(), 3u) << "the records still went to the output";
}

TEST(TraceKeep, ATraceHandsEveryRecordToItsSinksWhateverItKeeps) {
  struct Collect : host::TraceSink {
    std::vector<std::string> ops;
    void record(const host::TraceRecord& r) override { ops.push_back(r.op); }
  } sink;
  host::Trace trace;
  trace.addSink(sink);
  trace.keepNone();
  trace.add({1, "p", "x", "a"});
  trace.keepOnly([](const host::TraceRecord& r) { return r.op == "b"; });
  trace.add({2, "p", "x", "a"});
  trace.add({3, "p", "x", "b"});
  trace.keepAll();
  trace.add({4, "p", "x", "c"});
  trace.removeSink(sink);
  trace.add({5, "p", "x", "d"});
  EXPECT_EQ(sink.ops, (std::vector<std::string>{"a", "a", "b", "c"}));
  EXPECT_EQ(lines(trace.records()), "0.000000003 p x b\n0.000000004 p x c\n0.000000005 p x d\n");
  // A reader done with the first records lets go of them; later ones stay, in order.
  trace.dropFirst(2);
  EXPECT_EQ(lines(trace.records()), "0.000000005 p x d\n");
  trace.dropFirst(5);
  EXPECT_TRUE(trace.records().empty());
}

struct Streamed {
  const char* file;
  const char* variant;
  bool timers;
};

void PrintTo(const Streamed& s, std::ostream* out) {
  *out << s.file << " [" << s.variant << "]" << (s.timers ? " with timers" : "");
}

class TraceStreamed : public ::testing::TestWithParam<Streamed> {};

// What the output is given as the run goes reads as the trace kept whole and merged with the
// timers after the run, record for record.
TEST_P(TraceStreamed, TheOutputEqualsTheWholeTraceAfterTheRun) {
  const std::string text = readSource(GetParam().file);
  const RunResult whole = run(text, {}, GetParam().variant);
  ASSERT_EQ(whole.exitStatus, 0) << whole.error;
  const std::string after =
      lines(GetParam().timers ? host::withTimerRecords(whole.trace, whole.timers) : whole.trace);

  std::string streamed;
  RunOptions options = keepingExpected();
  options.output = [&](const host::TraceRecordView& r) { streamed += host::toText(r) + "\n"; };
  options.outputTimers = GetParam().timers;
  const RunResult kept = run(text, options, GetParam().variant);
  EXPECT_EQ(kept.exitStatus, 0) << kept.error;
  EXPECT_EQ(streamed, after);
  EXPECT_LT(kept.trace.size(), whole.trace.size());
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, TraceStreamed,
    ::testing::Values(Streamed{"tests/scenarios/dispatch_double.scn", "9.3.5", false},
                      Streamed{"tests/scenarios/dispatch_double.scn", "8.4", true},
                      Streamed{"tests/scenarios/dispatch_hold.scn", "9.3.5", true},
                      Streamed{"tests/scenarios/gesture_timing.scn", "8.4", true},
                      Streamed{"scenarios/default.scn", "", true}));

}  // namespace
