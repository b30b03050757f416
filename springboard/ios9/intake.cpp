#include "springboard/gestures/intake.h"

#include "springboard/buttons/lock_button.h"
#include "springboard/gestures/recogniser.h"
#include "springboard/haptics/vibration.h"
#include "springboard/quickunlock/monitor_hooks.h"
#include "springboard/settings/settings_file.h"

namespace tactora::TACTORA_NS {

namespace {
bool tryNoPasscodeUnlock(Id self, int64_t code) {
  return host::send<bool(int64_t)>(self, host::sel("tryNoPasscodeUnlock:"), code);
}
}  // namespace

void handleBiometricEvent(PluginState& s, Id self, Sel cmd, Id monitor, int64_t code) {
  if (s.quickWakeArmed) {
    if (code == 1 && !s.incomingMessageFlag && monitorScreenIsOff(monitor)) {
      if (!s.vibrationDisabled) playVibration(s);
      s.wokeBySensor = true;
      s.touchActive = false;
      pressLockButton(s);
      s.quickWakeArmed = false;
      s.wokeBySensor = false;
    }
    tryNoPasscodeUnlock(self, code);
    return;
  }
  if (!featureOn(s)) {
    intakeOffPath(s, self, cmd, monitor, code);
    return;
  }
  if (code == 0 || code == 1) s.lockedAtTouch = uiLocked(s);
  if (tryNoPasscodeUnlock(self, code)) return;
  dispatchTouch(self, code);
}

}  // namespace tactora::TACTORA_NS
