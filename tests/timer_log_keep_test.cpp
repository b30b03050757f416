// The timer log keeps records only when asked, and a reader that streams them may let each go once
// it is written: a run whose output does not show the timers holds none, and a streamed one holds
// only the timers still waiting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/timer_log.h"
#include "host/trace.h"
#include "sim/scenario/trace_stream.h"
#include "sim_test_support.h"
#include "support/installed_phone.h"

namespace {

// A tap and a hold: the recogniser schedules, fires and cancels its timers.
void tapAndHold(simtest::TestDevice& d) {
  d->fingerDown();
  d.advance(0.1);
  d->fingerUp();
  d.advance(1);
  d->fingerDown();
  d.advance(1);
  d->fingerUp();
  d.advance(1);
}

TEST(TimerLogKeeping, ADeviceKeepsNoTimerUntilAskedAndEveryOneAfter) {
  testing_support::InstalledPhone d;
  host::TimerLog& log = d->world().timers();
  tapAndHold(d);
  EXPECT_TRUE(log.records().empty());

  log.keep(true);
  tapAndHold(d);
  ASSERT_FALSE(log.records().empty());
  std::vector<std::string> ended;
  for (const auto& t : log.records()) {
    EXPECT_EQ(t.by, "tactora9");
    ended.push_back(std::string(host::endName(t.end)) + " " + t.selector);
  }
  EXPECT_EQ(ended, (std::vector<std::string>{"cancelled holdTimerFired:", "fired tapTimerFired:",
                                             "fired holdTimerFired:"}));
}

host::TimerRecord timer(const std::string& selector, int64_t at_ns, size_t atRecord) {
  host::TimerRecord r;
  r.selector = selector;
  r.scheduled_ns = at_ns;
  r.delay_ns = 5;
  r.scheduledAtRecord = atRecord;
  return r;
}

// Written records leave the log; the one still waiting stays, and its end is still written when
// it comes. Ends of records already let go change nothing.
TEST(TimerLogKeeping, AStreamLetsGoOfEachTimerOnceBothItsRecordsAreWritten) {
  host::TimerLog log;
  log.keep(true);
  std::vector<std::string> written;
  sim::scenario::TraceStream stream(
      &log, [&](const host::TraceRecordView& r) { written.emplace_back(r.op); }, true);

  const uint64_t a = log.scheduled(timer("a", 0, 0));
  const uint64_t b = log.scheduled(timer("b", 0, 0));
  log.fired(a, 1, 0);
  stream.record({1, "P", "device", "device.x", host::Json::object()});
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].id, b);

  const uint64_t c = log.scheduled(timer("c", 2, 1));
  log.cancelled(c, 2, 1, "invalidate");
  log.fired(a, 3, 1);
  log.cancelled(a, 3, 1, "invalidate");
  stream.record({3, "P", "device", "device.y", host::Json::object()});
  ASSERT_EQ(log.records().size(), 1u);
  EXPECT_EQ(log.records()[0].id, b);

  log.fired(b, 5, 2);
  stream.finish();
  EXPECT_TRUE(log.records().empty());
  EXPECT_EQ(written, (std::vector<std::string>{"timer.scheduled", "timer.scheduled", "timer.fired",
                                               "device.x", "timer.scheduled", "timer.cancelled",
                                               "device.y", "timer.fired"}));
  EXPECT_THROW(log.fired(c + 1, 6, 2), std::logic_error);
}

// A stream whose log is also read after the run (the whole trace kept) lets go of nothing.
TEST(TimerLogKeeping, AStreamThatMayNotForgetKeepsEveryRecord) {
  host::TimerLog log;
  log.keep(true);
  size_t written = 0;
  sim::scenario::TraceStream stream(&log, [&](const host::TraceRecordView&) { ++written; });
  log.fired(log.scheduled(timer("a", 0, 0)), 1, 0);
  stream.record({1, "P", "device", "device.x", host::Json::object()});
  stream.finish();
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(log.records().size(), 1u);
}

}  // namespace
