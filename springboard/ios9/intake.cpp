#include "springboard/gestures/intake.h"

#include "host/runtime.h"
#include "springboard/buttons/lock_button.h"
#include "springboard/gestures/recogniser.h"
#include "springboard/haptics/vibration.h"
#include "springboard/settings/settings_file.h"

namespace tactora::TACTORA_NS {

namespace {
// The monitor's `_screenIsOff` byte. A monitor without that variable counts as lit: the quick
// wake then never presses the lock button, which is the harmless reading.
bool screenIsOff(Id monitor) {
  host::Ivar ivar = host::class_getInstanceVariable(host::object_getClass(monitor), "_screenIsOff");
  return ivar && host::ivarRef<uint8_t>(monitor, ivar) != 0;
}

bool tryNoPasscodeUnlock(Id self, int64_t code) {
  return host::send<bool(int64_t)>(self, host::sel("tryNoPasscodeUnlock:"), code);
}
}  // namespace

void handleBiometricEvent(PluginState& s, Id self, Sel cmd, Id monitor, int64_t code) {
  if (s.quickWakeArmed) {
    if (code == 1 && !s.incomingMessageFlag && screenIsOff(monitor)) {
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
