// Everything the plug-in keeps process-wide: the runtime settings, the gesture state shared by
// the engine, the button emulation and the quick unlock, the slots of the replaced methods and
// the host classes found so far. One PluginState exists per loaded image.
#pragma once

#include <cstdint>
#include <optional>

#include "host/message.h"
#include "host/plist.h"
#include "springboard/variant.h"

namespace tactora::TACTORA_NS {

using host::Class;
using host::Id;
using host::Sel;
using host::Slot;

struct PluginState {
  // Runtime settings, converted from the settings file at start and at each reload.
  std::optional<host::PDict> cachedSettings;  // the kept copy; only a reload fills it
  bool vibrationDisabled = false;
  float vibrationIntensity = 60.0f;  // always overwritten at start-up
  bool quickUnlockOrWake = false;
  double tapWindow_s = 0.2;
  bool runtimeDisabled = false;  // a flag, not a counter: the per-app pause

  // Gesture state.
  int64_t tapCount = 0;  // 0, 1 or 2
  bool touchActive = false;
  bool holdFired = false;
  bool lockedAtTouch = false;
  bool wokeBySensor = false;
  bool controlCenterGesture = false;
  Id holdTimer = nullptr;
  Id tapTimer = nullptr;
  bool unlockPending = false;  // used by the iOS 8 variant only
  bool hardwareHomePressed = false;
  bool incomingMessageFlag = false;
  bool quickWakeArmed = false;  // used by the iOS 9 variant only
  uint32_t powerAssertionID = 0;
  Id unlockTimer = nullptr;

  // Quick unlock: the biometric monitor's hooks and the window after the screen goes dark.
  Id fallbackTrigger = nullptr;        // our trigger, registered while SpringBoard has none
  Id quickUnlockController = nullptr;  // iOS 8 only; kept for the life of the process
  Id sleepQuickUnlockTimer = nullptr;  // closes the quick-unlock window; kept after it fired
  Class* triggerClass = nullptr;
  Class* quickUnlockControllerClass = nullptr;
  Class* fileManagerClass = nullptr;
  Class* objectClass = nullptr;
  Slot<Id()> monitorInit;
  Slot<void(Id)> monitorAddObserver;
  Slot<void()> stopFingerDetection;
  Slot<void()> stopMatching;
  Slot<void()> noteScreenDidTurnOff;
  Slot<void()> noteScreenWillTurnOn;
  Slot<void(bool)> setLockScreenTopmost;  // iOS 9 only

  // Home button emulation.
  bool syntheticHomePress = false;

  // Vibration: the vibrator is initialised once per process (iOS 8).
  bool vibratorInitialised = false;

  // Host classes, stored at their first successful look-up.
  Class* springBoardClass = nullptr;
  Class* uiApplicationClass = nullptr;
  Class* lockScreenManagerClass = nullptr;
  Class* userAgentClass = nullptr;
  Class* monitorClass = nullptr;
  Class* reachabilityManagerClass = nullptr;
  Class* screenShotterClass = nullptr;
  Class* assistantControllerClass = nullptr;
  Class* quillonClass = nullptr;
  Class* timerClass = nullptr;
  Class* deviceClass = nullptr;
  Class* screenClass = nullptr;

  // Slots of the replaced methods: each keeps the implementation it replaced.
  Slot<void(Id)> menuButtonDown;
  Slot<void(Id)> menuButtonUp;
  Slot<bool()> isMenuDoubleTapAllowed;
  Slot<void(Id, int64_t)> handleBiometricEvent;
  Slot<void(Id)> expirationTimerFired;
  Slot<void(Id)> lockScreenDidAuthenticate;
  Slot<void(bool)> saveScreenshot;
  Slot<bool()> reachabilitySupported;
  Slot<Id()> reachabilitySharedInstance;
  Slot<void(Id, Id)> didReceiveIncomingMessage;
  Slot<void(Id)> controlCenterSwipeBegan;  // touchesBegan: (iOS 8) or the iOS 9 controller's
  Slot<void(uint32_t)> setApplicationState;
};

// A host class by name, remembered once found; a class not found is looked up again next time.
Class* cachedClass(Class*& slot, const char* name);

}  // namespace tactora::TACTORA_NS
