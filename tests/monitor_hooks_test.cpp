// The iOS 9 plug-in's hooks on the biometric monitor, against a stand-in monitor, for what the
// simulated SpringBoard never shows: a monitor without its observer list, a monitor whose `init`
// yields nothing, the plug-in's own trigger registered again, and the lock screen coming to the
// top while matching already runs.
#include "springboard/quickunlock/monitor_hooks.h"

#include <gtest/gtest.h>

#include "host/foundation.h"
#include "host/process.h"
#include "host/world.h"
#include "plugin_fixture.h"
#include "springboard/quickunlock/quick_unlock_state.h"
#include "springboard/settings/settings_state.h"
#include "springboard/startup/hook_table.h"

using namespace host;
using tactora::ios9::QuickUnlockState;

namespace {

struct Call {
  std::string what;
  Id arg = nullptr;
  bool operator==(const Call&) const = default;
};

class MonitorHooks : public testing_support::PluginFixture {
 protected:
  Class* monitorClass = nullptr;
  Class* triggerClass = nullptr;
  std::vector<Call> calls;
  bool initYieldsNothing = false;
  bool matching = false;
  bool passcodeLocked = false;

  // A monitor that only notes what it is asked; `withObservers` gives it SpringBoard's
  // `_observers` list, which a registration then fills.
  void defineClasses(bool withObservers) {
    sb.run([&] {
      Runtime& rt = sb.runtime();
      monitorClass = rt.defineClass("SBUIBiometricEventMonitor", objc_getClass("NSObject"));
      Ivar observers =
          withObservers ? monitorClass->addObjectIvar("_observers", "NSHashTable") : nullptr;
      defineMethod<Id()>(monitorClass, "init", [this, observers](Id self, Sel) -> Id {
        if (initYieldsNothing) return nullptr;
        if (observers) ivarRef<Id>(self, observers) = makeObject("NSHashTable");
        return self;
      });
      defineMethod<void(Id)>(monitorClass, "addObserver:", [this, observers](Id self, Sel, Id o) {
        calls.push_back({"addObserver:", o});
        if (observers) send<void(Id)>(ivarRef<Id>(self, observers), sel("addObject:"), o);
      });
      defineMethod<void(Id)>(monitorClass, "removeObserver:", [this](Id, Sel, Id o) {
        calls.push_back({"removeObserver:", o});
      });
      for (const char* name : {"_startFingerDetection", "_startMatching"})
        defineMethod<void()>(monitorClass, name,
                             [this, name](Id, Sel) { calls.push_back({name}); });
      defineMethod<bool()>(monitorClass, "isMatchingEnabled", [this](Id, Sel) { return matching; });
      defineMethod<void(bool)>(monitorClass, "setLockScreenTopmost:", [this](Id, Sel, bool top) {
        calls.push_back({top ? "setLockScreenTopmost:YES" : "setLockScreenTopmost:NO"});
      });
      triggerClass = rt.defineClass("SBReachabilityTrigger", objc_getClass("NSObject"));
      Class* agent = rt.defineClass("SBUserAgent", objc_getClass("NSObject"));
      Id theAgent = rt.createInstance(agent);
      defineMethod<Id()>(agent->isa(), "sharedUserAgent", [theAgent](Id, Sel) { return theAgent; });
      defineMethod<bool()>(agent, "deviceIsPasscodeLocked",
                           [this](Id, Sel) { return passcodeLocked; });
    });
    inPlugin([&] {
      using namespace tactora::ios9;
      replaceWith<&monitorInit, &MonitorSlots::monitorInit>(monitorClass, sel("init"), nullptr);
      replaceWith<&monitorAddObserver, &MonitorSlots::monitorAddObserver>(
          monitorClass, sel("addObserver:"), nullptr);
      replaceWith<&setLockScreenTopmost, &MonitorSlots::setLockScreenTopmost>(
          monitorClass, sel("setLockScreenTopmost:"), nullptr);
    });
  }
  Id makeObject(const char* className) {
    return send<Id()>(send<Id()>(objc_getClass(className), sels::alloc()), sels::init());
  }
  // SpringBoard's own code: a monitor (alloc, init) or a message to it.
  template <class F>
  decltype(auto) inSpringBoard(F&& fn) {
    return sb.run(std::forward<F>(fn));
  }
  Id fallbackTrigger() { return state<QuickUnlockState>().fallbackTrigger; }
};

TEST_F(MonitorHooks, AMonitorWithoutAnObserverListGetsTheStandInTrigger) {
  defineClasses(false);
  Id monitor = inSpringBoard([&] { return makeObject("SBUIBiometricEventMonitor"); });
  ASSERT_NE(monitor, nullptr);
  ASSERT_NE(fallbackTrigger(), nullptr);
  EXPECT_EQ(fallbackTrigger()->isa(), triggerClass);
  EXPECT_EQ(calls, (std::vector<Call>{{"addObserver:", fallbackTrigger()}}));
}

TEST_F(MonitorHooks, TheStandInGivesWayToSpringBoardsTriggerOnly) {
  defineClasses(true);
  Id monitor = inSpringBoard([&] { return makeObject("SBUIBiometricEventMonitor"); });
  Id standIn = fallbackTrigger();
  ASSERT_NE(standIn, nullptr);
  // Registered again, the stand-in withdraws nothing; nor does an observer of another class.
  Id other = inSpringBoard([&] { return makeObject("NSObject"); });
  inSpringBoard([&] {
    send<void(Id)>(monitor, sel("addObserver:"), standIn);
    send<void(Id)>(monitor, sel("addObserver:"), other);
  });
  EXPECT_EQ(fallbackTrigger(), standIn);
  // SpringBoard's trigger: the stand-in is unregistered first, then SpringBoard's goes through.
  Id springBoards = inSpringBoard([&] { return makeObject("SBReachabilityTrigger"); });
  inSpringBoard([&] { send<void(Id)>(monitor, sel("addObserver:"), springBoards); });
  EXPECT_EQ(fallbackTrigger(), nullptr);
  EXPECT_EQ(calls, (std::vector<Call>{{"addObserver:", standIn},
                                      {"addObserver:", standIn},
                                      {"addObserver:", other},
                                      {"removeObserver:", standIn},
                                      {"addObserver:", springBoards}}));
  // Once withdrawn, it is not made again: another trigger of SpringBoard's removes nothing.
  calls.clear();
  Id another = inSpringBoard([&] { return makeObject("SBReachabilityTrigger"); });
  inSpringBoard([&] { send<void(Id)>(monitor, sel("addObserver:"), another); });
  EXPECT_EQ(calls, (std::vector<Call>{{"addObserver:", another}}));
}

TEST_F(MonitorHooks, AMonitorWhoseInitYieldsNothingGetsNoTrigger) {
  defineClasses(true);
  initYieldsNothing = true;
  Id monitor = inSpringBoard([&] { return makeObject("SBUIBiometricEventMonitor"); });
  EXPECT_EQ(monitor, nullptr);
  EXPECT_EQ(fallbackTrigger(), nullptr);
  EXPECT_TRUE(calls.empty());
}

struct TopmostCase {
  const char* name;
  bool matching;
  bool passcodeLocked;
  const char* action;  // null: nothing
};

// The case's name stands for it in test names: the default would print its bytes, addresses
// that change from build to build.
void PrintTo(const TopmostCase& c, std::ostream* os) { *os << c.name; }

class LockScreenTopmost : public MonitorHooks, public ::testing::WithParamInterface<TopmostCase> {};

TEST_P(LockScreenTopmost, StartsMatchingOrDetectionByTheTable) {
  const TopmostCase& c = GetParam();
  defineClasses(true);
  Id monitor = inSpringBoard([&] { return makeObject("SBUIBiometricEventMonitor"); });
  matching = c.matching;
  passcodeLocked = c.passcodeLocked;
  // The feature paused and quick unlock off: the table does not look at them.
  state<tactora::ios9::RuntimeSettings>().runtimeDisabled = true;
  calls.clear();
  inSpringBoard([&] { send<void(bool)>(monitor, sel("setLockScreenTopmost:"), true); });
  std::vector<Call> want{{"setLockScreenTopmost:YES"}};
  if (c.action) want.push_back({c.action});
  EXPECT_EQ(calls, want);
  // Leaving the top starts nothing, whatever the state.
  calls.clear();
  inSpringBoard([&] { send<void(bool)>(monitor, sel("setLockScreenTopmost:"), false); });
  EXPECT_EQ(calls, (std::vector<Call>{{"setLockScreenTopmost:NO"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LockScreenTopmost,
    ::testing::Values(TopmostCase{"MatchingOffNoPasscode", false, false, "_startFingerDetection"},
                      TopmostCase{"MatchingOffPasscode", false, true, "_startMatching"},
                      TopmostCase{"MatchingOnPasscode", true, true, "_startMatching"},
                      TopmostCase{"MatchingOnNoPasscode", true, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
