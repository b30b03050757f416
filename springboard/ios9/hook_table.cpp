// The iOS 9 hook table: 31 entries, in installation order.
#include "springboard/startup/hook_table.h"

#include "springboard/buttons/home_button.h"
#include "springboard/gestures/dispatch.h"
#include "springboard/gestures/intake.h"
#include "springboard/gestures/recogniser.h"
#include "springboard/quickunlock/passcode_free.h"

namespace tactora::TACTORA_NS {

const char* triggerClassName() { return "SBReachabilityTrigger"; }

const std::vector<HookEntry>& hookTable() {
  using enum HookKind;
  static const std::vector<HookEntry> table = {
      {"SpringBoard", false, "_menuButtonDown:", Replace, nullptr,
       &replaceWith<&menuButtonDown, &PluginState::menuButtonDown>},
      {"SpringBoard", false, "_menuButtonUp:", Replace, nullptr,
       &replaceWith<&menuButtonUp, &PluginState::menuButtonUp>},
      {"SpringBoard", false, "clearBoolean", Add, "v:", &addWith<&springBoardClearBoolean>},
      {"SpringBoard", false, "isMenuDoubleTapAllowed", Replace, nullptr,
       &replaceWith<&isMenuDoubleTapAllowed, &PluginState::isMenuDoubleTapAllowed>},
      {"SBScreenShotter", false, "saveScreenshot:", Replace, nullptr, nullptr},
      {"SBScreenShotter", false, "clearBoolean", Add, "v:", nullptr},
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
      {"SBReachabilityManager", true, "reachabilitySupported", Replace, nullptr, nullptr},
      {"SBReachabilityManager", true, "sharedInstance", Replace, nullptr, nullptr},
      {"SBRemoteNotificationServer", false, "connection:didReceiveIncomingMessage:", Replace,
       nullptr, nullptr},
      {"SBUIBiometricEventMonitor", false, "init", Replace, nullptr, nullptr},
      {"SBUIBiometricEventMonitor", false, "addObserver:", Replace, nullptr, nullptr},
      {"SBUIBiometricEventMonitor", false, "_stopFingerDetection", Replace, nullptr, nullptr},
      {"SBUIBiometricEventMonitor", false, "_stopMatching", Replace, nullptr, nullptr},
      {"SBUIBiometricEventMonitor", false, "noteScreenDidTurnOff", Replace, nullptr, nullptr},
      {"SBUIBiometricEventMonitor", false, "noteScreenWillTurnOn", Replace, nullptr, nullptr},
      {"SBUIBiometricEventMonitor", false, "setLockScreenTopmost:", Replace, nullptr, nullptr},
      {"SBUIBiometricEventMonitor", false, "enableSensing", Add, "v:@", nullptr},
      {"SBUIBiometricEventMonitor", false, "sleepQuickUnlockFired:", Add, "v:@", nullptr},
      {"SBApplication", false, "setApplicationState:", Replace, nullptr, nullptr},
      {"SBControlCenterController", false,
       "_showControlCenterGestureBeganWithGestureRecognizer:", Replace, nullptr, nullptr},
  };
  return table;
}

}  // namespace tactora::TACTORA_NS
