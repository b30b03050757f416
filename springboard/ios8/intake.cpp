#include "springboard/gestures/intake.h"

#include "springboard/gestures/recogniser.h"
#include "springboard/quickunlock/passcode_free.h"
#include "springboard/settings/settings_file.h"

namespace tactora::TACTORA_NS {

void handleBiometricEvent(PluginState& s, Id self, Sel cmd, Id monitor, int64_t code) {
  if (!featureOn(s)) {
    intakeOffPath(s, self, cmd, monitor, code);
    return;
  }
  if (code == 1) {
    const bool locked = uiLocked(s);
    if (locked || s.wokeBySensor) s.unlockPending = true;
    s.lockedAtTouch = locked;
  }
  if (code == 0) {
    // The touch began on the locked interface and the lock screen has reported a match since:
    // this lift counts no tap.
    if (s.lockedAtTouch && !s.unlockPending) s.touchActive = false;
    s.lockedAtTouch = uiLocked(s);
  }
  if (passcodeFreeUnlockApplies(s)) {
    host::send<void(int64_t)>(self, host::sel("handleNoPasscodeUnlock:"), code);
    // The touch that woke the phone ends at its lift. This lift never reaches handleTouchUp,
    // which would end it otherwise; left set, the flag would drop the first tap after unlocking
    // and every screenshot until then.
    if (code == 0) s.wokeBySensor = false;
    return;
  }
  dispatchTouch(self, code);
}

}  // namespace tactora::TACTORA_NS
