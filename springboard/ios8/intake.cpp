#include "springboard/gestures/intake.h"

#include "springboard/gestures/recogniser.h"
#include "springboard/quickunlock/passcode_free.h"
#include "springboard/settings/settings_file.h"

namespace tactora::TACTORA_NS {

void handleBiometricEvent(id self, SEL cmd, id monitor, int64_t code) {
  if (!featureOn()) {
    intakeOffPath(self, cmd, monitor, code);
    return;
  }
  GestureState& g = gestureState();
  if (code == 1) {
    const bool locked = uiLocked();
    if (locked || g.wokeBySensor()) g.expectUnlock();
    g.noteLockState(locked);
  }
  if (code == 0) {
    // The touch began on the locked interface and the lock screen has reported a match since:
    // this lift counts no tap.
    if (g.lockedAtTouch() && !g.unlockPending()) g.cancelTouch();
    g.noteLockState(uiLocked());
  }
  if (passcodeFreeUnlockApplies()) {
    ios::msgSend<void(int64_t)>(self, "handleNoPasscodeUnlock:"_sel, code);
    // This lift never reaches handleTouchUp, which would end the waking touch otherwise.
    if (code == 0) g.endWakingTouch();
    return;
  }
  dispatchTouch(self, code);
}

}  // namespace tactora::TACTORA_NS
