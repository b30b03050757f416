#include "host/message.h"
#include "springboard/gestures/intake.h"
#include "springboard/gestures/recogniser.h"
#include "springboard/settings/settings_file.h"

namespace tactora::TACTORA_NS {

void intakeOffPath(PluginState& s, Id self, Sel cmd, Id monitor, int64_t code) {
  s.handleBiometricEvent(self, cmd, monitor, code);
  s.lockedAtTouch = false;
  s.holdFired = false;
  sendClearTimer(self, s.holdTimer);
  sendClearTimer(self, s.tapTimer);
  sendClearTimer(self, s.unlockTimer);
}

void dispatchTouch(Id self, int64_t code) {
  switch (code) {
    case 0:
      host::send<void()>(self, host::sel("handleTouchUp"));
      return;
    case 1:
      host::send<void()>(self, host::sel("handleTouchDown"));
      return;
    case 2:
      host::send<void()>(self, host::sel("handleTouchHeld"));
      return;
    default:
      return;
  }
}

void expirationTimerFired(PluginState& s, Id self, Sel cmd, Id timer) {
  if (!featureOn(s)) s.expirationTimerFired(self, cmd, timer);
}

}  // namespace tactora::TACTORA_NS
