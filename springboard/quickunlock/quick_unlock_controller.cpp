#include "springboard/quickunlock/quick_unlock_controller.h"

#include "host/foundation.h"
#include "host/runtime.h"
#include "springboard/buttons/lock_button.h"
#include "springboard/haptics/vibration.h"
#include "springboard/quickunlock/monitor_hooks.h"
#include "springboard/startup/hook_table.h"

namespace tactora::TACTORA_NS {

namespace {

Class* controllerClass(PluginState& s) {
  if (Class* found = cachedClass(s.quickUnlockControllerClass, kQuickUnlockControllerClass))
    return found;
  Class* cls =
      host::objc_allocateClassPair(host::objc_getClass("NSObject"), kQuickUnlockControllerClass, 0);
  if (!cls) return nullptr;
  addWith<&quickUnlockControllerEvent>(
      s, cls, host::sel("biometricEventMonitor:handleBiometricEvent:"), "v@:@q");
  host::objc_registerClassPair(cls);
  s.quickUnlockControllerClass = cls;
  return cls;
}

}  // namespace

Id makeQuickUnlockController(PluginState& s) {
  return host::send<Id()>(host::send<Id()>(controllerClass(s), host::sels::alloc()),
                          host::sels::init());
}

void quickUnlockControllerEvent(PluginState& s, Id, Sel, Id, int64_t code) {
  // Registered with the screen on, the controller does nothing; a screen lit up for a message
  // is not woken again by the touch that follows.
  if (code != 1 || s.incomingMessageFlag || !monitorScreenIsOff(sharedMonitor(s))) return;
  if (!s.vibrationDisabled) playVibration(s);
  // The trigger sees this touch too: it must count as nothing there, and the lock screen's match
  // that may follow clears unlockPending.
  s.unlockPending = true;
  s.wokeBySensor = true;
  s.touchActive = false;
  pressLockButton(s);
}

}  // namespace tactora::TACTORA_NS
