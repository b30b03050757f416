// The two hook tables, held against the reference table of every method the plug-in replaces or
// adds, and the boot trace that shows them installed in table order.
#include <gtest/gtest.h>

#include "package/package.h"
#include "sim/scenario/runner.h"
#include "springboard/startup/hook_rows.h"

namespace {

enum Variant { Both, IOS8, IOS9 };

struct Ref {
  const char* cls;
  bool meta;
  const char* selector;
  bool add;
  const char* types;
  Variant variant;
};

// The reference: every entry in installation order; "<trigger>" is the variant's trigger class.
const Ref kReference[] = {
    {"SpringBoard", false, "_menuButtonDown:", false, "", Both},
    {"SpringBoard", false, "_menuButtonUp:", false, "", Both},
    {"SpringBoard", false, "clearBoolean", true, "v@:", Both},
    {"SpringBoard", false, "isMenuDoubleTapAllowed", false, "", Both},
    {"SBScreenShotter", false, "saveScreenshot:", false, "", Both},
    {"SBScreenShotter", false, "clearBoolean", true, "v@:", Both},
    {"<trigger>", false, "clearTimer:", true, "v@:@", Both},
    {"<trigger>", false, "handleTouchUp", true, "v@:", Both},
    {"<trigger>", false, "handleTouchDown", true, "v@:", Both},
    {"<trigger>", false, "handleNoPasscodeUnlock:", true, "v@:q", Both},
    {"<trigger>", false, "handleTouchHeld", true, "v@:", Both},
    {"<trigger>", false, "biometricEventMonitor:handleBiometricEvent:", false, "", Both},
    {"<trigger>", false, "tryNoPasscodeUnlock:", true, "B@:q", IOS9},
    {"<trigger>", false, "_expirationTimerFired:", false, "", Both},
    {"<trigger>", false, "tapTimerFired:", true, "v@:@", Both},
    {"<trigger>", false, "holdTimerFired:", true, "v@:@", Both},
    {"<trigger>", false, "unlockDeviceFired:", true, "v@:@", Both},
    {"SBLockScreenViewController", false, "biometricEventMonitorDidAuthenticate:", false, "", IOS8},
    {"SBReachabilityManager", true, "reachabilitySupported", false, "", Both},
    {"SBReachabilityManager", true, "sharedInstance", false, "", Both},
    {"SBRemoteNotificationServer", false, "connection:didReceiveIncomingMessage:", false, "", Both},
    {"SBUIBiometricEventMonitor", false, "init", false, "", Both},
    {"SBUIBiometricEventMonitor", false, "addObserver:", false, "", Both},
    {"SBUIBiometricEventMonitor", false, "_stopFingerDetection", false, "", Both},
    {"SBUIBiometricEventMonitor", false, "_stopMatching", false, "", Both},
    {"SBUIBiometricEventMonitor", false, "noteScreenDidTurnOff", false, "", Both},
    {"SBUIBiometricEventMonitor", false, "noteScreenWillTurnOn", false, "", Both},
    {"SBUIBiometricEventMonitor", false, "setLockScreenTopmost:", false, "", IOS9},
    {"SBUIBiometricEventMonitor", false, "enableSensing", true, "v@:", Both},
    {"SBUIBiometricEventMonitor", false, "sleepQuickUnlockFired:", true, "v@:@", Both},
    {"SBApplication", false, "setApplicationState:", false, "", Both},
    {"SBControlCenterSwipeGestureRecognizer", false, "touchesBegan:", false, "", IOS8},
    {"SBControlCenterController", false,
     "_showControlCenterGestureBeganWithGestureRecognizer:", false, "", IOS9},
};

struct Case {
  int ios;
  std::vector<tactora::HookRow> (*table)();
  const char* trigger;
  const char* version;
  size_t entries;
};

// The case's name stands for it in test names: the default would print its bytes, addresses
// that change from build to build.
void PrintTo(const Case& c, std::ostream* os) { *os << "iOS" << c.ios; }

class HookTable : public ::testing::TestWithParam<Case> {};

TEST_P(HookTable, MatchesTheReferenceInOrder) {
  const Case& c = GetParam();
  std::vector<tactora::HookRow> rows = c.table();
  std::vector<std::tuple<std::string, bool, std::string, bool, std::string>> got, want;
  for (const auto& r : rows) got.emplace_back(r.className, r.metaclass, r.selector, r.add, r.types);
  for (const Ref& r : kReference) {
    if (r.variant == (c.ios == 8 ? IOS9 : IOS8)) continue;
    const std::string cls = std::string(r.cls) == "<trigger>" ? c.trigger : r.cls;
    want.emplace_back(cls, r.meta, r.selector, r.add, r.types);
  }
  EXPECT_EQ(rows.size(), c.entries);
  EXPECT_EQ(got, want);
}

TEST_P(HookTable, BootInstallsTheBuiltEntriesInTableOrder) {
  const Case& c = GetParam();
  const auto result = sim::scenario::runScenarioText(
      std::string("device version ") + c.version + "\nboot\nrun 0.1\n",
      tactora::installablePackage());
  ASSERT_NE(result.exitStatus, 2) << result.error;
  std::vector<std::string> installed, expected;
  for (const auto& r : result.trace) {
    if (r.op != "MSHookMessageEx" && r.op != "class_addMethod") continue;
    // The iOS 8 plug-in's own class gets its method when the monitor is made; it is no entry of
    // the table.
    if (r.args.value("class", "") == "TCQuickUnlockController") continue;
    EXPECT_EQ(r.by, c.ios == 8 ? "tactora8" : "tactora9");
    installed.push_back(host::compactText(r.args));
  }
  for (const auto& row : c.table()) {
    host::Json a = host::Json::object();
    a["class"] = row.className;
    a["meta"] = row.metaclass;
    a["selector"] = row.selector;
    a["kind"] = row.add ? "add" : "replace";
    if (row.add) a["types"] = row.types;
    expected.push_back(host::compactText(a));
  }
  EXPECT_EQ(installed, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, HookTable,
    ::testing::Values(Case{8, &tactora::tactora8HookTable, "SBReachabilityTapTrigger", "8.4", 30},
                      Case{9, &tactora::tactora9HookTable, "SBReachabilityTrigger", "9.3.5", 31}),
    [](const auto& info) { return "iOS" + std::to_string(info.param.ios); });

}  // namespace
