// The timer log: every timer, delayed perform and main-queue block the plug-ins schedule, with its
// exact times and how it ended; and the trace, which stays as it was unless the timers are asked
// for.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/timer_log.h"
#include "package/package.h"
#include "sim/report/run_report.h"
#include "sim/scenario/runner.h"

namespace {

using host::TimerEnd;
using host::TimerKind;

struct Expected {
  TimerKind kind;
  std::string selector;
  std::string scheduled;
  std::string delay;
  TimerEnd end;
  std::string endAt;  // "" while pending
  std::string cancelledBy;
};

std::string show(const host::TimerRecord& t) {
  return std::string(host::kindName(t.kind)) + " " + t.selector + " at " +
         host::formatSeconds(t.scheduled_ns) + " delay " + host::formatSeconds(t.delay_ns) + " " +
         host::endName(t.end) + (t.end_ns >= 0 ? " at " + host::formatSeconds(t.end_ns) : "") +
         (t.cancelledBy.empty() ? "" : " by " + t.cancelledBy);
}

std::string show(const Expected& e) {
  return std::string(host::kindName(e.kind)) + " " + e.selector + " at " + e.scheduled + " delay " +
         e.delay + " " + host::endName(e.end) + (e.endAt.empty() ? "" : " at " + e.endAt) +
         (e.cancelledBy.empty() ? "" : " by " + e.cancelledBy);
}

struct TimerCase {
  std::string name;
  std::string timeline;            // after "device version 9.3.5 / boot"
  std::vector<Expected> expected;  // the plug-in's records, in the order they were scheduled
};

void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.name; }

class PluginTimers : public ::testing::TestWithParam<TimerCase> {};

TEST_P(PluginTimers, AreLoggedWithExactTimes) {
  const TimerCase& c = GetParam();
  const auto result = sim::scenario::runScenarioText(
      "device version 9.3.5 model iPhone7,2\nboot\n" + c.timeline, tactora::installablePackage());
  ASSERT_EQ(result.exitStatus, 0) << result.error;
  std::vector<std::string> got, want;
  for (const auto& t : result.timers)
    if (t.by == "tactora9") {
      got.push_back(show(t));
      EXPECT_EQ(t.proc, "SpringBoard") << show(t);
      EXPECT_EQ(t.due_ns(), t.scheduled_ns + t.delay_ns);
    }
  for (const auto& e : c.expected) want.push_back(show(e));
  EXPECT_EQ(got, want);
}

constexpr auto kTimer = TimerKind::Timer;
constexpr auto kPerform = TimerKind::Perform;
constexpr auto kBlock = TimerKind::Block;
constexpr auto kFired = TimerEnd::Fired;
constexpr auto kCancelled = TimerEnd::Cancelled;

INSTANTIATE_TEST_SUITE_P(
    Gestures, PluginTimers,
    ::testing::Values(
        // Each touch starts a hold timer that its lift cancels; the first lift opens the tap
        // window, the second touch closes it, and the second lift dispatches at once.
        TimerCase{"DoubleTap",
                  "at 1 finger down\nat 1.1 finger up\nat 1.2 finger down\nat 1.3 finger up\n",
                  {{kTimer, "holdTimerFired:", "1.0", "0.43", kCancelled, "1.1", "invalidate"},
                   {kTimer, "tapTimerFired:", "1.1", "0.2", kCancelled, "1.2", "invalidate"},
                   {kTimer, "holdTimerFired:", "1.2", "0.43", kCancelled, "1.3", "invalidate"}}},
        TimerCase{"Hold",
                  "at 1 finger down\nat 2 finger up\n",
                  {{kTimer, "holdTimerFired:", "1.0", "0.43", kFired, "1.43", ""}}},
        // The tap window of a first tap is cut short by the second touch, which then holds.
        TimerCase{"TapWindowCancelledByAHold",
                  "at 1 finger down\nat 1.1 finger up\nat 1.15 finger down\nat 2 finger up\n",
                  {{kTimer, "holdTimerFired:", "1.0", "0.43", kCancelled, "1.1", "invalidate"},
                   {kTimer, "tapTimerFired:", "1.1", "0.2", kCancelled, "1.15", "invalidate"},
                   {kTimer, "holdTimerFired:", "1.15", "0.43", kFired, "1.58", ""},
                   // A tap then a hold presses the lock button, whose touch clean-up follows.
                   {kBlock, "^pressLockButton", "1.58", "2.0", kFired, "3.58", ""}}},
        // A single tap's window runs out: the tap.
        TimerCase{"SingleTap",
                  "at 1 finger down\nat 1.1 finger up\n",
                  {{kTimer, "holdTimerFired:", "1.0", "0.43", kCancelled, "1.1", "invalidate"},
                   {kTimer, "tapTimerFired:", "1.1", "0.2", kFired, "1.3", ""}}},
        // A physical press vetoes gestures for 0.7 s after its release.
        TimerCase{"PhysicalHomeVeto",
                  "at 1 home press\n",
                  {{kPerform, "clearBoolean", "1.0", "0.7", kFired, "1.7", ""}}},
        // The control-center swipe's veto is a main-queue block nothing cancels.
        TimerCase{"ControlCenterVeto",
                  "at 1 control-center\n",
                  {{kBlock, "^controlCenterSwipeBegan", "1.0", "0.22", kFired, "1.22", ""}}}),
    [](const auto& info) { return info.param.name; });

TEST(TimerLog, ABlockNamesWhereItWasScheduledWithoutTheBuildFolder) {
  const auto result = sim::scenario::runScenarioText(
      "device version 9.3.5\nboot\nat 1 control-center\n", tactora::installablePackage());
  ASSERT_EQ(result.exitStatus, 0) << result.error;
  bool found = false;
  for (const auto& t : result.timers)
    if (t.kind == TimerKind::Block && t.by == "tactora9") {
      found = true;
      EXPECT_EQ(t.site.rfind("control_center.cpp:", 0), 0u) << t.site;
      EXPECT_TRUE(t.target.empty());
    }
  EXPECT_TRUE(found);
}

TEST(TimerLog, ACancelAfterTheEndChangesNothing) {
  host::TimerLog log;
  log.keep(true);
  host::TimerRecord r;
  r.scheduled_ns = 5;
  r.delay_ns = 10;
  const uint64_t id = log.scheduled(r);
  log.fired(id, 15, 3);
  log.cancelled(id, 20, 4, "invalidate");
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].end, TimerEnd::Fired);
  EXPECT_EQ(log.records()[0].end_ns, 15);
  EXPECT_TRUE(log.records()[0].cancelledBy.empty());
}

std::string readBundled() {
  std::ifstream in(std::string(TACTORA_SOURCE_DIR) + "/scenarios/default.scn");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Without the option the trace is the trace: no timer records. With it, the trace's own records
// are all there in their order, and each timer record sits at its instant among them.
TEST(TimerTrace, AppearsOnlyWhenAskedAndInterleavesInOrder) {
  const auto result =
      sim::scenario::runScenarioText(readBundled(), tactora::installablePackage(), "default.scn");
  ASSERT_EQ(result.exitStatus, 0) << result.error;
  ASSERT_FALSE(result.timers.empty());
  EXPECT_EQ(sim::report::traceOutput(result, false, false), result.traceText());
  EXPECT_EQ(sim::report::traceOutput(result, true, false), result.traceJsonLines());
  EXPECT_EQ(result.traceText().find("timer."), std::string::npos);

  const auto merged = host::withTimerRecords(result.trace, result.timers);
  size_t own = 0, scheduled = 0, ended = 0;
  int64_t last = 0;
  for (const auto& r : merged) {
    EXPECT_GE(r.t_ns, last) << host::toText(r);
    last = r.t_ns;
    if (r.op == "timer.scheduled") {
      ++scheduled;
    } else if (r.op == "timer.fired" || r.op == "timer.cancelled") {
      ++ended;
    } else {
      ASSERT_LT(own, result.trace.size());
      EXPECT_EQ(host::toText(r), host::toText(result.trace[own]));
      ++own;
    }
  }
  EXPECT_EQ(own, result.trace.size());
  EXPECT_EQ(scheduled, result.timers.size());
  size_t done = 0;
  for (const auto& t : result.timers) done += t.end != TimerEnd::Pending;
  EXPECT_EQ(ended, done);
}

// The first hold of the bundled scenario, as the text trace with timers shows it: the timer's
// record comes right before what its firing made the plug-in do.
TEST(TimerTrace, AFiredTimerComesBeforeWhatItCaused) {
  const auto result =
      sim::scenario::runScenarioText(readBundled(), tactora::installablePackage(), "default.scn");
  ASSERT_EQ(result.exitStatus, 0) << result.error;
  const std::string text = sim::report::traceOutput(result, false, true);
  const auto fired = text.find("4.43 SpringBoard tactora9 timer.fired ");
  const auto action = text.find("4.43 SpringBoard tactora9 handleMenuDoubleTap");
  ASSERT_NE(fired, std::string::npos) << text;
  ASSERT_NE(action, std::string::npos) << text;
  EXPECT_LT(fired, action);
  EXPECT_NE(text.find("4.0 SpringBoard tactora9 timer.scheduled id="), std::string::npos);
  EXPECT_NE(text.find("selector=holdTimerFired: delay=0.43"), std::string::npos) << text;
}

}  // namespace

namespace {

// Records at one place in the trace keep the order they happened in, whichever timer they belong
// to: here the second timer is scheduled before the first is cancelled.
TEST(TimerTrace, RecordsAtOnePlaceKeepTheOrderTheyHappenedIn) {
  host::TimerLog log;
  log.keep(true);
  host::TimerRecord first;
  first.selector = "first";
  first.scheduled_ns = 0;
  first.delay_ns = 5;
  first.scheduledAtRecord = 0;
  const uint64_t a = log.scheduled(first);
  host::TimerRecord second = first;
  second.selector = "second";
  second.scheduled_ns = 1;
  second.scheduledAtRecord = 1;
  log.scheduled(second);
  log.cancelled(a, 1, 1, "invalidate");
  const std::vector<host::TraceRecord> trace = {{0, "P", "device", "device.a", {}},
                                                {1, "P", "device", "device.b", {}}};
  std::vector<std::string> got;
  for (const auto& r : host::withTimerRecords(trace, log.records()))
    got.push_back(r.op + (r.args.contains("selector") ? " " + host::compactText(r.args["selector"])
                                                      : std::string()));
  EXPECT_EQ(got,
            (std::vector<std::string>{"timer.scheduled first", "device.a", "timer.scheduled second",
                                      "timer.cancelled first", "device.b"}));
}

}  // namespace
