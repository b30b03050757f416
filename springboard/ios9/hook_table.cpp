// The iOS 9 hook table: 31 entries, in installation order.
#include "springboard/startup/hook_table.h"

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

namespace tactora::TACTORA_NS {

// On iOS 9 this is the class that receives the trigger methods below. monitor_hooks resolves it
// through hostClass to recognise SpringBoard's own trigger among the monitor's observers and to
// make the fallback trigger.
const char* triggerClassName() { return "SBReachabilityTrigger"; }

// Each entry names the host class, a flag set only on the two SBReachabilityManager entries, the
// selector, and whether the method is replaced or added. Added methods also carry their type
// encoding, and replaced ones pass nullptr because they keep the host's. Each Replace entry pairs
// the plug-in function with its PluginState member.
const std::vector<HookEntry>& hookTable() {
  using enum HookKind;
  // Several entries exist because other code sends these messages by name. The intake sends
  // tryNoPasscodeUnlock: and handleNoPasscodeUnlock: to the trigger. openWindow's timer sends
  // sleepQuickUnlockFired: to the monitor. enableSensing reschedules itself with performSelector.
  // quickWindowExpired goes through the replaced _stopFingerDetection. Dropping any of these
  // entries leaves a message with no method behind it.
  static const std::vector<HookEntry> table = {
      {"SpringBoard", false, "_menuButtonDown:", Replace, nullptr,
       &replaceWith<&menuButtonDown, &PluginState::menuButtonDown>},
      {"SpringBoard", false, "_menuButtonUp:", Replace, nullptr,
       &replaceWith<&menuButtonUp, &PluginState::menuButtonUp>},
      {"SpringBoard", false, "clearBoolean", Add, "v:", &addWith<&springBoardClearBoolean>},
      {"SpringBoard", false, "isMenuDoubleTapAllowed", Replace, nullptr,
       &replaceWith<&isMenuDoubleTapAllowed, &PluginState::isMenuDoubleTapAllowed>},
      {"SBScreenShotter", false, "saveScreenshot:", Replace, nullptr,
       &replaceWith<&saveScreenshot, &PluginState::saveScreenshot>},
      {"SBScreenShotter", false, "clearBoolean", Add, "v:", &addWith<&screenShotterClearBoolean>},
      {kTriggerClass, false, "clearTimer:", Add, "v:@", &addWith<&clearTimer>},
      {kTriggerClass, false, "handleTouchUp", Add, "v:", &addWith<&handleTouchUp>},
      {kTriggerClass, false, "handleTouchDown", Add, "v:", &addWith<&handleTouchDown>},
      {kTriggerClass, false, "handleNoPasscodeUnlock:", Add,
       "v:", &addWith<&handleNoPasscodeUnlock>},
      {kTriggerClass, false, "handleTouchHeld", Add, "v:", &addWith<&handleTouchHeld>},
      {kTriggerClass, false, "biometricEventMonitor:handleBiometricEvent:", Replace, nullptr,
       &replaceWith<&handleBiometricEvent, &PluginState::handleBiometricEvent>},
      {kTriggerClass, false, "tryNoPasscodeUnlock:", Add, "v@:", &addWith<&tryNoPasscodeUnlock>},
      {kTriggerClass, false, "_expirationTimerFired:", Replace, nullptr,
       &replaceWith<&expirationTimerFired, &PluginState::expirationTimerFired>},
      {kTriggerClass, false, "tapTimerFired:", Add, "v@:@@", &addWith<&tapTimerFired>},
      {kTriggerClass, false, "holdTimerFired:", Add, "v@:@@", &addWith<&holdTimerFired>},
      {kTriggerClass, false, "unlockDeviceFired:", Add, "v@:@", &addWith<&unlockDeviceFired>},
      {"SBReachabilityManager", true, "reachabilitySupported", Replace, nullptr,
       &replaceWith<&reachabilitySupported, &PluginState::reachabilitySupported>},
      {"SBReachabilityManager", true, "sharedInstance", Replace, nullptr,
       &replaceWith<&reachabilityManagerSharedInstance, &PluginState::reachabilitySharedInstance>},
      {"SBRemoteNotificationServer", false, "connection:didReceiveIncomingMessage:", Replace,
       nullptr, &replaceWith<&didReceiveIncomingMessage, &PluginState::didReceiveIncomingMessage>},
      {"SBUIBiometricEventMonitor", false, "init", Replace, nullptr,
       &replaceWith<&monitorInit, &PluginState::monitorInit>},
      {"SBUIBiometricEventMonitor", false, "addObserver:", Replace, nullptr,
       &replaceWith<&monitorAddObserver, &PluginState::monitorAddObserver>},
      {"SBUIBiometricEventMonitor", false, "_stopFingerDetection", Replace, nullptr,
       &replaceWith<&stopFingerDetection, &PluginState::stopFingerDetection>},
      {"SBUIBiometricEventMonitor", false, "_stopMatching", Replace, nullptr,
       &replaceWith<&stopMatching, &PluginState::stopMatching>},
      {"SBUIBiometricEventMonitor", false, "noteScreenDidTurnOff", Replace, nullptr,
       &replaceWith<&noteScreenDidTurnOff, &PluginState::noteScreenDidTurnOff>},
      {"SBUIBiometricEventMonitor", false, "noteScreenWillTurnOn", Replace, nullptr,
       &replaceWith<&noteScreenWillTurnOn, &PluginState::noteScreenWillTurnOn>},
      {"SBUIBiometricEventMonitor", false, "setLockScreenTopmost:", Replace, nullptr,
       &replaceWith<&setLockScreenTopmost, &PluginState::setLockScreenTopmost>},
      {"SBUIBiometricEventMonitor", false, "enableSensing", Add, "v:@", &addWith<&enableSensing>},
      {"SBUIBiometricEventMonitor", false, "sleepQuickUnlockFired:", Add, "v:@",
       &addWith<&sleepQuickUnlockFired>},
      {"SBApplication", false, "setApplicationState:", Replace, nullptr,
       &replaceWith<&setApplicationState, &PluginState::setApplicationState>},
      {"SBControlCenterController", false,
       "_showControlCenterGestureBeganWithGestureRecognizer:", Replace, nullptr,
       &replaceWith<&controlCenterSwipeBegan, &PluginState::controlCenterSwipeBegan>},
  };
  // The same static table is returned on every call, built on the first one, so the reference
  // stays valid for the life of the process.
  return table;
}

}  // namespace tactora::TACTORA_NS
