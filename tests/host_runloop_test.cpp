// Time and delivery: one virtual clock, same-instant order, timers, delayed performs, main-queue
// blocks and Darwin notifications.
#include <gtest/gtest.h>

#include "host/crash.h"
#include "host/foundation.h"
#include "host/message.h"
#include "host/notify.h"
#include "host/process.h"
#include "host/world.h"
#include "temp_root.h"

using namespace host;

namespace {

// Both processes share the World's virtual clock. The log gathers callback lines in the order they
// run, so a test can compare the whole sequence at once.
class RunLoopTest : public ::testing::Test {
 protected:
  testing_support::TempRoot root;
  World world{DeviceInfo{}, root.path()};
  Process& sb = world.addProcess("SpringBoard", "com.apple.springboard");
  Process& media = world.addProcess("mediaserverd", "com.apple.mediaserverd");
  std::vector<std::string> log;

  // A class whose method `note:` logs the time and its argument's class.
  Id makeTarget(Process& p) {
    // Target is defined in a process's runtime on the first call there and found by name after
    // that, so all targets in one process share one note: method.
    return p.run([&] {
      Class* c = objc_getClass("Target");
      if (!c) {
        c = p.runtime().defineClass("Target", objc_getClass("NSObject"));
        // A timer's note: at 0.5 s logs "0.5 note NSTimer": the clock's time in seconds, then the
        // argument's class, or nil when there is no argument.
        defineMethod<void(Id)>(c, "note:", [this, &p](Id, Sel, Id arg) {
          log.push_back(formatSeconds(p.world().now_ns()) + " note " +
                        (arg ? arg->isa()->name() : std::string("nil")));
        });
      }
      return send<Id()>(send<Id()>(c, sels::alloc()), sels::init());
    });
  }
};

// Four events fall at 0.5 s and one, scheduled last, at 0.1 s. The log puts the early one first,
// then the 0.5 s ones in the order they were scheduled, whatever their kind.
TEST_F(RunLoopTest, SameInstantEventsRunInTheOrderTheyWereScheduled) {
  Id target = makeTarget(sb);
  sb.run([&] {
    Class* timer = objc_getClass("NSTimer");
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 500000000), dispatch_get_main_queue(),
                   [&] { log.push_back("block A"); });
    // The one-shot timer passes itself to note: and so logs NSTimer; the delayed perform below
    // passes nil.
    send<Id(double, Id, Sel, Id, bool)>(timer, sels::scheduledTimer(), 0.5, target, sel("note:"),
                                        nullptr, false);
    send<void(Sel, Id, double)>(target, sels::performAfterDelay(), sel("note:"), nullptr, 0.5);
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 500000000), dispatch_get_main_queue(),
                   [&] { log.push_back("block B"); });
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 100000000), dispatch_get_main_queue(),
                   [&] { log.push_back("early"); });
  });
  // The clock ends at the 1 s asked for, though the last event was at 0.5 s.
  world.runUntil(secondsToNs(1));
  EXPECT_EQ(log, (std::vector<std::string>{"early", "block A", "0.5 note NSTimer", "0.5 note nil",
                                           "block B"}));
  EXPECT_EQ(world.now_ns(), secondsToNs(1));
}

// The run loop keeps a timer only until it fires or is invalidated: a holder that retained it
// keeps a valid reference after that, and its release is the timer's last.
TEST_F(RunLoopTest, ARetainedTimerStaysValidAfterFiringOrInvalidationAndGoesAtItsRelease) {
  Id target = makeTarget(sb);
  Id fired = nullptr, cancelled = nullptr;
  // The test retains each timer once more, so the run loop letting go after the fire or the cancel
  // does not free it.
  sb.run([&] {
    Class* timer = objc_getClass("NSTimer");
    fired = send<Id(double, Id, Sel, Id, bool)>(timer, sels::scheduledTimer(), 0.2, target,
                                                sel("note:"), nullptr, false);
    cancelled = send<Id(double, Id, Sel, Id, bool)>(timer, sels::scheduledTimer(), 0.3, target,
                                                    sel("note:"), nullptr, false);
    send<Id()>(fired, sel("retain"));
    send<Id()>(cancelled, sel("retain"));
    // Cancelled before its 0.3 s firing, this timer never calls note:.
    send<void()>(cancelled, sels::invalidate());
    send<void()>(cancelled, sels::invalidate());  // a second cancel does nothing
  });
  world.runUntil(secondsToNs(1));
  EXPECT_EQ(log, (std::vector<std::string>{"0.2 note NSTimer"}));
  sb.run([&] {
    EXPECT_FALSE(send<bool()>(fired, sel("isValid")));
    send<void()>(fired, sels::invalidate());  // invalidating a fired timer is harmless
    // A count of 1 means only the test's retain is left: the run loop kept neither timer past its
    // fire or cancel.
    EXPECT_EQ(send<unsigned long()>(fired, sel("retainCount")), 1u);
    EXPECT_EQ(send<unsigned long()>(cancelled, sel("retainCount")), 1u);
    send<void()>(fired, sel("release"));
  });
  EXPECT_TRUE(fired->deallocated());
  EXPECT_FALSE(cancelled->deallocated());
  // A message to the freed timer crashes the process, which run reports by throwing
  // ProcessCrashed.
  EXPECT_THROW(sb.run([&] { send<bool()>(fired, sel("isValid")); }), ProcessCrashed);
}

// A repeating timer fires every interval, stays valid and keeps its target and user info until
// it is invalidated, also from inside its own firing; the run loop holds it until then.
TEST_F(RunLoopTest, ARepeatingTimerFiresEveryIntervalAndHoldsItsTargetUntilInvalidated) {
  Id target = makeTarget(sb);
  Id info = makeTarget(sb);
  Id repeating = nullptr;
  sb.run([&] {
    // Repeating every 0.25 s, it fires at 0.25, 0.5 and 0.75 s; the next firing, at 1 s, falls
    // after the run stops at 0.8 s.
    repeating = send<Id(double, Id, Sel, Id, bool)>(
        objc_getClass("NSTimer"), sels::scheduledTimer(), 0.25, target, sel("note:"), info, true);
    send<Id()>(repeating, sel("retain"));
  });
  world.runUntil(secondsToNs(0.8));
  EXPECT_EQ(log, (std::vector<std::string>{"0.25 note NSTimer", "0.5 note NSTimer",
                                           "0.75 note NSTimer"}));
  sb.run([&] {
    EXPECT_TRUE(send<bool()>(repeating, sel("isValid")));
    // Held by its maker, the run loop and the test; its target and user info by it too.
    EXPECT_EQ(send<unsigned long()>(repeating, sel("retainCount")), 2u);
    EXPECT_EQ(send<unsigned long()>(target, sel("retainCount")), 2u);
    EXPECT_EQ(send<unsigned long()>(info, sel("retainCount")), 2u);
    // Invalidation drops the run loop's hold on the timer and the timer's holds on its target and
    // info, so each count falls by one.
    send<void()>(repeating, sels::invalidate());
    EXPECT_EQ(send<unsigned long()>(repeating, sel("retainCount")), 1u);
    EXPECT_EQ(send<unsigned long()>(target, sel("retainCount")), 1u);
    EXPECT_EQ(send<unsigned long()>(info, sel("retainCount")), 1u);
  });
  world.runUntil(secondsToNs(2));
  EXPECT_EQ(log.size(), 3u);

  // Invalidated by its own third firing, through a target that counts.
  log.clear();
  Class* counter = sb.run([&] {
    Class* c = sb.runtime().defineClass("Counter", objc_getClass("NSObject"));
    // tick: is given the timer itself, so on the third logged firing it can invalidate the timer
    // from inside that firing.
    defineMethod<void(Id)>(c, "tick:", [this](Id, Sel, Id timer) {
      log.push_back(formatSeconds(world.now_ns()));
      if (log.size() == 3) send<void()>(timer, sels::invalidate());
    });
    return c;
  });
  sb.run([&] {
    Id c = send<Id()>(send<Id()>(counter, sels::alloc()), sels::init());
    // The clock stands at 2 s from the earlier run, so a zero interval fires at 2.0001, 2.0002 and
    // 2.0003 s, and nothing follows the third.
    send<Id(double, Id, Sel, Id, bool)>(objc_getClass("NSTimer"), sels::scheduledTimer(), 0.0, c,
                                        sel("tick:"), nullptr, true);
    send<void()>(c, sel("release"));  // the timer keeps it
  });
  world.runUntil(secondsToNs(3));
  // Asked for no interval, it takes the phone's shortest, 0.1 ms.
  EXPECT_EQ(log, (std::vector<std::string>{"2.0001", "2.0002", "2.0003"}));
}

TEST_F(RunLoopTest, CancelledDelayedPerformsDoNotRun) {
  Id target = makeTarget(sb);
  Id other = makeTarget(sb);
  sb.run([&] {
    // Four pending requests: target with nil at 0.4 and 0.8 s, target with itself at 0.5 s, and
    // another target with nil at 0.6 s.
    send<void(Sel, Id, double)>(target, sels::performAfterDelay(), sel("note:"), nullptr, 0.4);
    send<void(Sel, Id, double)>(target, sels::performAfterDelay(), sel("note:"), nullptr, 0.8);
    send<void(Sel, Id, double)>(target, sels::performAfterDelay(), sel("note:"), target, 0.5);
    send<void(Sel, Id, double)>(other, sels::performAfterDelay(), sel("note:"), nullptr, 0.6);
  });
  // Stopping at 0.45 s lets the 0.4 s request run, so it is no longer pending when the cancel
  // comes.
  world.runUntil(secondsToNs(0.45));
  sb.run([&] {
    // Cancels the pending 0.8 s request only: the object must match, and so must the target.
    send<void(Id, Sel, Id)>(objc_getClass("NSObject"), sels::cancelPrevious(), target, sel("note:"),
                            nullptr);
  });
  world.runUntil(secondsToNs(2));
  EXPECT_EQ(log, (std::vector<std::string>{"0.4 note nil", "0.5 note Target", "0.6 note nil"}));
}

TEST_F(RunLoopTest, ANotificationPostedInsideAMethodIsHandledAfterItReturns) {
  ImageInstance plugin{"plugin", "/p.dylib", &sb};
  ImageInstance mediaPlugin{"mediaplugin", "/m.dylib", &media};
  auto observe = [&](Process& p, ImageInstance& img, std::string who) {
    p.run([&] {
      // The scope makes img current while the observer is added; the log shows the callback later
      // runs in its own process with that image current.
      ContextScope scope(&p, &img);
      CFNotificationCenterAddObserver(
          CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
          [this, who](CFNotificationCenterRef, void*, const std::string& name, const void*,
                      const PDict*) {
            log.push_back(who + " got " + name + " in " + currentProcess().name() + " as " +
                          (currentContext().image ? currentContext().image->name : "?"));
          },
          "tactora.disable", nullptr, 0);
    });
  };
  observe(sb, plugin, "sb");
  observe(media, mediaPlugin, "media");
  sb.run([&] {
    Class* c = sb.runtime().defineClass("App", objc_getClass("NSObject"));
    defineMethod<void()>(c, "post", [this](Id, Sel) {
      // The log has "post returns" and "before run" ahead of both deliveries, which wait for the
      // world to run. The unrelated name reaches no observer.
      notify_post("tactora.disable");
      notify_post("unrelated");
      log.push_back("post returns");
    });
    send<void()>(send<Id()>(c, sels::alloc()), sel("post"));
  });
  log.push_back("before run");
  // A run to 0 leaves the clock as it is but still delivers what is due now, in both processes.
  world.runUntil(0);
  EXPECT_EQ(log,
            (std::vector<std::string>{"post returns", "before run",
                                      "sb got tactora.disable in SpringBoard as plugin",
                                      "media got tactora.disable in mediaserverd as mediaplugin"}));
}

TEST_F(RunLoopTest, TheClockNeverGoesBackAndPastEventsRunAtOnce) {
  sb.run([&] {
    // The negative offset puts the block 5 ns in the past; it runs during the next run.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, -5), dispatch_get_main_queue(),
                   [&] { log.push_back("now"); });
  });
  world.runUntil(secondsToNs(0.1));
  // A target earlier than now leaves the clock where it is.
  world.runUntil(0);
  EXPECT_EQ(world.now_ns(), secondsToNs(0.1));
  EXPECT_EQ(log, (std::vector<std::string>{"now"}));
}

}  // namespace
