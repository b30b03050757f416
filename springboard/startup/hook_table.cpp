/*
 * Holds the compile-time list of SpringBoard methods to replace or add, and installs the rows that
 * belong to the variant being built. Each row carries its own installer, made from templates. A
 * replace row hooks the method and keeps the replaced implementation in a subsystem slot. An add
 * row registers a new method with a type encoding taken from the implementation's signature. Rows
 * marked Both or the current variant are kept, and the trigger placeholder is swapped for the
 * variant's own class name at use. The installer walks the rows in table order and reuses the last
 * class look-up while consecutive rows name the same class.
 */
#include "springboard/startup/hook_table.h"

#include <ios/substrate.h>

#include <cstring>

#include "springboard/buttons/control_center.h"
#include "springboard/buttons/home_button.h"
#include "springboard/buttons/incoming_message.h"
#include "springboard/buttons/reachability.h"
#include "springboard/buttons/screenshot.h"
#include "springboard/gestures/dispatch.h"
#include "springboard/gestures/intake.h"
#include "springboard/gestures/recogniser.h"
#include "springboard/quickunlock/monitor_hooks.h"
#include "springboard/quickunlock/passcode_free.h"
#include "springboard/quickunlock/quick_window.h"
#include "springboard/suspension/app_state.h"
#include "springboard/variant_rules.h"

namespace tactora::TACTORA_NS {

namespace {
// Decides which single-variant rows survive: an iOS 9 build keeps the IOS9 rows and drops the IOS8
// ones, and an iOS 8 build does the reverse.
constexpr ForVariant kThisVariant = kIOS9 ? ForVariant::IOS9 : ForVariant::IOS8;

using enum HookKind;
using enum ForVariant;
// Constant-initialised: no initialiser runs at load and no allocation is made for it.
constexpr HookEntry kHookTable[] = {
    {Both, "SpringBoard", false, "_menuButtonDown:", Replace, nullptr,
     &replaceWith<&menuButtonDown, &ButtonSlots::menuButtonDown>},
    {Both, "SpringBoard", false, "_menuButtonUp:", Replace, nullptr,
     &replaceWith<&menuButtonUp, &ButtonSlots::menuButtonUp>},
    {Both, "SpringBoard", false, "clearBoolean", Add, typesOf<&springBoardClearBoolean>(),
     &addWith<&springBoardClearBoolean>},
    {Both, "SpringBoard", false, "isMenuDoubleTapAllowed", Replace, nullptr,
     &replaceWith<&isMenuDoubleTapAllowed, &ButtonSlots::isMenuDoubleTapAllowed>},
    {Both, "SBScreenShotter", false, "saveScreenshot:", Replace, nullptr,
     &replaceWith<&saveScreenshot, &ButtonSlots::saveScreenshot>},
    {Both, "SBScreenShotter", false, "clearBoolean", Add, typesOf<&screenShotterClearBoolean>(),
     &addWith<&screenShotterClearBoolean>},
    {Both, kTriggerClass, false, "clearTimer:", Add, typesOf<&clearTimer>(), &addWith<&clearTimer>},
    {Both, kTriggerClass, false, "handleTouchUp", Add, typesOf<&handleTouchUp>(),
     &addWith<&handleTouchUp>},
    {Both, kTriggerClass, false, "handleTouchDown", Add, typesOf<&handleTouchDown>(),
     &addWith<&handleTouchDown>},
    {Both, kTriggerClass, false, "handleNoPasscodeUnlock:", Add, typesOf<&handleNoPasscodeUnlock>(),
     &addWith<&handleNoPasscodeUnlock>},
    {Both, kTriggerClass, false, "handleTouchHeld", Add, typesOf<&handleTouchHeld>(),
     &addWith<&handleTouchHeld>},
    {Both, kTriggerClass, false, "biometricEventMonitor:handleBiometricEvent:", Replace, nullptr,
     &replaceWith<&handleBiometricEvent, &IntakeSlots::handleBiometricEvent>},
    {IOS9, kTriggerClass, false, "tryNoPasscodeUnlock:", Add, typesOf<&tryNoPasscodeUnlock>(),
     &addWith<&tryNoPasscodeUnlock>},
    {Both, kTriggerClass, false, "_expirationTimerFired:", Replace, nullptr,
     &replaceWith<&expirationTimerFired, &IntakeSlots::expirationTimerFired>},
    {Both, kTriggerClass, false, "tapTimerFired:", Add, typesOf<&tapTimerFired>(),
     &addWith<&tapTimerFired>},
    {Both, kTriggerClass, false, "holdTimerFired:", Add, typesOf<&holdTimerFired>(),
     &addWith<&holdTimerFired>},
    {Both, kTriggerClass, false, "unlockDeviceFired:", Add, typesOf<&unlockDeviceFired>(),
     &addWith<&unlockDeviceFired>},
    {IOS8, "SBLockScreenViewController", false, "biometricEventMonitorDidAuthenticate:", Replace,
     nullptr, &replaceWith<&lockScreenDidAuthenticate, &MonitorSlots::lockScreenDidAuthenticate>},
    {Both, "SBReachabilityManager", true, "reachabilitySupported", Replace, nullptr,
     &replaceWith<&reachabilitySupported, &ButtonSlots::reachabilitySupported>},
    {Both, "SBReachabilityManager", true, "sharedInstance", Replace, nullptr,
     &replaceWith<&reachabilityManagerSharedInstance, &ButtonSlots::reachabilitySharedInstance>},
    {Both, "SBRemoteNotificationServer", false, "connection:didReceiveIncomingMessage:", Replace,
     nullptr, &replaceWith<&didReceiveIncomingMessage, &ButtonSlots::didReceiveIncomingMessage>},
    {Both, "SBUIBiometricEventMonitor", false, "init", Replace, nullptr,
     &replaceWith<&monitorInit, &MonitorSlots::monitorInit>},
    {Both, "SBUIBiometricEventMonitor", false, "addObserver:", Replace, nullptr,
     &replaceWith<&monitorAddObserver, &MonitorSlots::monitorAddObserver>},
    {Both, "SBUIBiometricEventMonitor", false, "_stopFingerDetection", Replace, nullptr,
     &replaceWith<&stopFingerDetection, &MonitorSlots::stopFingerDetection>},
    {Both, "SBUIBiometricEventMonitor", false, "_stopMatching", Replace, nullptr,
     &replaceWith<&stopMatching, &MonitorSlots::stopMatching>},
    {Both, "SBUIBiometricEventMonitor", false, "noteScreenDidTurnOff", Replace, nullptr,
     &replaceWith<&noteScreenDidTurnOff, &MonitorSlots::noteScreenDidTurnOff>},
    {Both, "SBUIBiometricEventMonitor", false, "noteScreenWillTurnOn", Replace, nullptr,
     &replaceWith<&noteScreenWillTurnOn, &MonitorSlots::noteScreenWillTurnOn>},
    {IOS9, "SBUIBiometricEventMonitor", false, "setLockScreenTopmost:", Replace, nullptr,
     &replaceWith<&setLockScreenTopmost, &MonitorSlots::setLockScreenTopmost>},
    {Both, "SBUIBiometricEventMonitor", false, "enableSensing", Add, typesOf<&enableSensing>(),
     &addWith<&enableSensing>},
    {Both, "SBUIBiometricEventMonitor", false, "sleepQuickUnlockFired:", Add,
     typesOf<&sleepQuickUnlockFired>(), &addWith<&sleepQuickUnlockFired>},
    {Both, "SBApplication", false, "setApplicationState:", Replace, nullptr,
     &replaceWith<&setApplicationState, &AppStateSlots::setApplicationState>},
    {IOS8, "SBControlCenterSwipeGestureRecognizer", false, "touchesBegan:", Replace, nullptr,
     &replaceWith<&controlCenterSwipeBegan, &ButtonSlots::controlCenterSwipeBegan>},
    {IOS9, "SBControlCenterController", false,
     "_showControlCenterGestureBeganWithGestureRecognizer:", Replace, nullptr,
     &replaceWith<&controlCenterSwipeBegan, &ButtonSlots::controlCenterSwipeBegan>},
};
}  // namespace

// Exposes the whole table, rows of both variants included, so callers filter with inThisVariant
// themselves; the span views static storage and stays valid for the life of the process.
std::span<const HookEntry> hookTable() { return kHookTable; }

// Both matches every build; for example, the IOS8 row for SBLockScreenViewController passes here
// only when kThisVariant is IOS8.
bool inThisVariant(const HookEntry& e) {
  return e.variant == ForVariant::Both || e.variant == kThisVariant;
}

// Compares by string content rather than by pointer, so the placeholder is recognised even where
// its literal is a separate copy; any other name is returned unchanged.
const char* resolvedClassName(const HookEntry& e) {
  return std::strcmp(e.className, kTriggerClass) == 0 ? triggerClassName() : e.className;
}

void installHookTable() {
  // Name of the class looked up last; it is null before the first row, so the first kept row
  // always triggers a look-up.
  const char* resolvedName = nullptr;
  Class resolved = nil;
  for (const HookEntry& e : kHookTable) {
    if (!inThisVariant(e)) continue;
    // Trigger rows resolve here through triggerClassName(), so the variant's own class receives
    // them.
    const char* name = resolvedClassName(e);
    // Consecutive entries on the same class share one look-up.
    if (!resolvedName || std::strcmp(resolvedName, name) != 0) {
      // objc_getClass returns nil for a class that is not loaded; the name is stored either way,
      // so later rows on that class reuse the result without asking again.
      resolved = ios::objc_getClass(name);
      resolvedName = name;
    }
    // Class methods live on the metaclass, which object_getClass yields for a class object; for
    // example, the SBReachabilityManager rows reachabilitySupported and sharedInstance are
    // installed there.
    Class target = e.metaclass ? ios::object_getClass(reinterpret_cast<id>(resolved)) : resolved;
    // The selector string becomes a SEL here; replace rows pass a null types pointer, which
    // replaceWith ignores, while add rows pass the encoding that class_addMethod registers.
    e.install(target, sel(e.selector), e.types);
  }
}

}  // namespace tactora::TACTORA_NS
