// The invariants of the SpringBoard plug-in's state (its iOS 9 build): a state broken by a
// planted fault stops the next call that relies on it, with the check's own words, instead of
// going on with a wrong tap count, a released timer or an assertion nobody can end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "host/crash.h"
#include "host/foundation.h"
#include "host/message.h"
#include "host/runtime.h"
#include "plugin_fixture.h"
#include "springboard/gestures/gesture_state.h"
#include "springboard/gestures/recogniser.h"
#include "springboard/quickunlock/quick_unlock_state.h"
#include "springboard/quickunlock/quick_window.h"

namespace tactora::ios9 {

// The way in for planting broken states; the plug-in's own code has none.
struct GestureStateAccess {
  static int64_t& tapCount(GestureState& g) { return g.tapCount_; }
  static Held& holdTimer(GestureState& g) { return g.holdTimer_; }
  static Held& tapTimer(GestureState& g) { return g.tapTimer_; }
  static Held& unlockTimer(GestureState& g) { return g.unlockTimer_; }
};
struct QuickUnlockStateAccess {
  static ios::IOPMAssertionID& assertion(QuickUnlockState& q) { return q.powerAssertionID_; }
  static Held& sleepTimer(QuickUnlockState& q) { return q.sleepTimer_; }
};

}  // namespace tactora::ios9

namespace {

namespace p = tactora::ios9;

class Invariants : public testing_support::PluginFixture {
 protected:
  // An object of the platform's that is no timer.
  host::Id anObject() {
    return inPlugin([] { return p::newObject(ios::objc_getClass("NSObject")); });
  }
  // A lift that counts a tap: an active touch, no hold.
  void countingLift() {
    state<p::GestureState>().beginTouch();
    inPlugin([] { p::handleTouchUp(nullptr, nullptr); });
  }
  // The quick-unlock window's timer fires.
  void windowTimeRunsOut() {
    inPlugin([] { p::sleepQuickUnlockFired(nullptr, nullptr, nullptr); });
  }
  // The message of the check that stopped `call`; empty when nothing stopped it.
  std::string stopped(const std::function<void()>& call) {
    try {
      call();
    } catch (const std::logic_error& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(Invariants, WholeStatesPassThroughEveryOperation) {
  countingLift();
  EXPECT_EQ(state<p::GestureState>().tapCount(), 1);
  countingLift();
  EXPECT_EQ(state<p::GestureState>().tapCount(), 2);
  p::QuickUnlockState& q = state<p::QuickUnlockState>();
  inPlugin([&] { q.openWindow(nullptr, 7200.0); });
  EXPECT_TRUE(q.windowOpen());
  windowTimeRunsOut();
  EXPECT_FALSE(q.windowOpen());
  EXPECT_NE(q.sleepTimer(), nullptr) << "the window's timer is kept after it ended";
}

TEST_F(Invariants, ATapCountOutOfRangeStopsTheNextLift) {
  p::GestureStateAccess::tapCount(state<p::GestureState>()) = 3;
  EXPECT_THAT(stopped([&] { countingLift(); }),
              testing::HasSubstr("invariant broken at gesture_state.cpp"));
  EXPECT_THAT(stopped([&] { countingLift(); }), testing::HasSubstr("tapCount_ <= 2"));
}

// A broken invariant aborts SpringBoard on the phone: here it is a crash of the process, with
// its record in the trace naming where the check failed.
TEST_F(Invariants, ABrokenInvariantCrashesSpringBoardWithARecordOfIt) {
  p::GestureStateAccess::tapCount(state<p::GestureState>()) = 3;
  EXPECT_THROW(countingLift(), host::ProcessCrashed);
  const auto& records = world.trace().records();
  ASSERT_FALSE(records.empty());
  const host::TraceRecord& last = records.back();
  EXPECT_EQ(last.op, "device.crashed");
  EXPECT_EQ(last.proc, "SpringBoard");
  EXPECT_TRUE(last.args["class"].is_null());
  EXPECT_THAT(last.args["fault"].get<std::string>(),
              testing::HasSubstr("invariant broken at gesture_state.cpp"));
}

TEST_F(Invariants, AThirdCountedTapStopsTheLiftThatCountsIt) {
  p::GestureStateAccess::tapCount(state<p::GestureState>()) = 2;
  EXPECT_THAT(stopped([&] { countingLift(); }),
              testing::HasSubstr("tapCount_ == 1 || tapCount_ == 2"));
}

struct HeldTimerCase {
  const char* name;
  p::Held& (*slot)(p::GestureState&);
  const char* check;
};

void PrintTo(const HeldTimerCase& c, std::ostream* os) { *os << c.name; }

class HeldTimer : public Invariants, public ::testing::WithParamInterface<HeldTimerCase> {};

TEST_P(HeldTimer, ThatIsNoTimerStopsTheNextLift) {
  GetParam().slot(state<p::GestureState>()).adopt(anObject());
  EXPECT_THAT(stopped([&] { countingLift(); }), testing::HasSubstr(GetParam().check));
}

INSTANTIATE_TEST_SUITE_P(
    Timers, HeldTimer,
    ::testing::Values(
        HeldTimerCase{"hold", &p::GestureStateAccess::holdTimer, "isTimer(holdTimer_)"},
        HeldTimerCase{"tap", &p::GestureStateAccess::tapTimer, "isTimer(tapTimer_)"},
        HeldTimerCase{"unlock", &p::GestureStateAccess::unlockTimer, "isTimer(unlockTimer_)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A timer factory that answers some other object: what the plug-in schedules is never held.
TEST_F(Invariants, AScheduledTimerThatIsNoTimerIsNeverHeld) {
  sb.run([&] {
    host::Id impostor = p::newObject(ios::objc_getClass("NSObject"));
    host::defineMethod<host::Id(double, host::Id, host::Sel, host::Id, bool)>(
        host::objc_getClass("NSTimer")->isa(),
        "scheduledTimerWithTimeInterval:target:selector:userInfo:repeats:",
        [impostor](host::Id, host::Sel, double, host::Id, host::Sel, host::Id, bool) {
          return impostor;
        });
  });
  EXPECT_THAT(stopped([&] { inPlugin([] { p::handleTouchDown(nullptr, nullptr); }); }),
              testing::HasSubstr("invariant broken at gesture_state.cpp"));
  EXPECT_EQ(state<p::GestureState>().holdTimer(), nullptr);
  p::QuickUnlockState& q = state<p::QuickUnlockState>();
  EXPECT_THAT(stopped([&] { inPlugin([&] { q.openWindow(nullptr, 7200.0); }); }),
              testing::HasSubstr("invariant broken at quick_unlock_state.cpp"));
  EXPECT_EQ(q.sleepTimer(), nullptr);
}

TEST_F(Invariants, HoldingAnObjectThatIsNoTimerAsATimerIsRefused) {
  host::Id object = anObject();
  EXPECT_THAT(stopped([&] { inPlugin([&] { state<p::GestureState>().holdHoldTimer(object); }); }),
              testing::HasSubstr("!timer || isTimer(timer)"));
  EXPECT_EQ(state<p::GestureState>().holdTimer(), nullptr) << "nothing was held";
}

TEST_F(Invariants, AnAssertionHeldWithoutItsTimerStopsTheWindowsEnd) {
  p::QuickUnlockStateAccess::assertion(state<p::QuickUnlockState>()) = 7;
  EXPECT_THAT(stopped([&] { windowTimeRunsOut(); }),
              testing::HasSubstr("powerAssertionID_ == 0 || sleepTimer_"));
}

TEST_F(Invariants, AWindowTimerThatIsNoTimerStopsTheWindowsEnd) {
  p::QuickUnlockState& q = state<p::QuickUnlockState>();
  inPlugin([&] { q.openWindow(nullptr, 7200.0); });
  p::QuickUnlockStateAccess::sleepTimer(q).adopt(anObject());
  EXPECT_THAT(stopped([&] { windowTimeRunsOut(); }), testing::HasSubstr("isTimer(sleepTimer_)"));
}

}  // namespace
