#include "springboard/quickunlock/quick_unlock_controller.h"

#include "springboard/buttons/lock_button.h"
#include "springboard/gestures/gesture_state.h"
#include "springboard/haptics/vibration.h"
#include "springboard/host_classes.h"
#include "springboard/quickunlock/monitor_hooks.h"
#include "springboard/quickunlock/quick_unlock_state.h"
#include "springboard/settings/settings_state.h"

namespace tactora::TACTORA_NS {

namespace {

Class controllerClass() {
  Class& kept = ios::imageStatic<HostClasses>().quickUnlockController;
  if (Class found = cachedClass(kept, kQuickUnlockControllerClass)) return found;
  Class cls =
      ios::objc_allocateClassPair(ios::objc_getClass("NSObject"), kQuickUnlockControllerClass, 0);
  if (!cls) return nil;
  ios::class_addMethod(cls, "biometricEventMonitor:handleBiometricEvent:"_sel,
                       ios::imp(&quickUnlockControllerEvent), "v@:@q");
  ios::objc_registerClassPair(cls);
  kept = cls;
  return cls;
}

}  // namespace

id makeQuickUnlockController() { return newObject(controllerClass()); }

void quickUnlockControllerEvent(id, SEL, id, int64_t code) {
  QuickUnlockState& q = quickUnlockState();
  // Registered with the screen on, the controller does nothing; a screen lit up for a message
  // is not woken again by the touch that follows.
  if (code != 1 || q.incomingMessageFlag || !monitorScreenIsOff(sharedMonitor())) return;
  if (!runtimeSettings().vibrationDisabled) playVibration();
  // The trigger sees this touch too: it must count as nothing there, and the lock screen's match
  // that may follow clears unlockPending.
  gestureState().wakeBySensorTouch();
  pressLockButton();
}

}  // namespace tactora::TACTORA_NS
