/*
 * iOS 9's replacement for the trigger's biometric event handler. While the quick wake is armed, a
 * finger-down (code 1) on a dark screen vibrates and presses the lock button. Otherwise events go
 * to the passcode-free unlock first and then to the gesture dispatcher.
 */
#include "springboard/gestures/intake.h"

#include "springboard/buttons/lock_button.h"
#include "springboard/gestures/recogniser.h"
#include "springboard/haptics/vibration.h"
#include "springboard/quickunlock/monitor_hooks.h"
#include "springboard/quickunlock/quick_unlock_state.h"
#include "springboard/settings/settings_file.h"
#include "springboard/settings/settings_state.h"

namespace tactora::TACTORA_NS {

namespace {
// Sends the message to the trigger itself, so it works only once the hook table's
// tryNoPasscodeUnlock: entry has added that method.
bool tryNoPasscodeUnlock(id self, int64_t code) {
  return ios::msgSend<bool(int64_t)>(self, "tryNoPasscodeUnlock:"_sel, code);
}
}  // namespace

void handleBiometricEvent(id self, SEL cmd, id monitor, int64_t code) {
  GestureState& g = gestureState();
  QuickUnlockState& q = quickUnlockState();
  if (q.quickWakeArmed) {
    if (code == 1 && !q.incomingMessageFlag && monitorScreenIsOff(monitor)) {
      if (!runtimeSettings().vibrationDisabled) playVibration();
      g.quickWakeTouch();
      pressLockButton();
      q.quickWakeArmed = false;
      g.endWakingTouch();
    }
    // While armed, every event ends here, whether it woke the screen or not. None reaches
    // dispatchTouch until a wake or screenWillLight clears quickWakeArmed.
    tryNoPasscodeUnlock(self, code);
    return;
  }
  if (!featureOn()) {
    intakeOffPath(self, cmd, monitor, code);
    return;
  }
  if (code == 0 || code == 1) g.noteLockState(uiLocked());
  // A true answer means the passcode-free unlock took the event, so the gestures never see it.
  if (tryNoPasscodeUnlock(self, code)) return;
  dispatchTouch(self, code);
}

}  // namespace tactora::TACTORA_NS
