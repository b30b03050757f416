/*
 * Holds the intake steps shared by both variants. One is the path taken while the feature is off,
 * which hands the event to SpringBoard and tidies the engine. The other routes codes 0 to 2 to the
 * recogniser's lift, down and held methods.
 */
#include "springboard/gestures/intake.h"
#include "springboard/gestures/recogniser.h"
#include "springboard/settings/settings_file.h"
#include "springboard/startup/slots.h"

namespace tactora::TACTORA_NS {

void intakeOffPath(id self, SEL cmd, id monitor, int64_t code) {
  // SpringBoard's original handler runs first, before any engine state changes.
  slots<IntakeSlots>().handleBiometricEvent(self, cmd, monitor, code);
  GestureState& g = gestureState();
  g.clearTouchMarks();
  // Paused or switched off between its finger-down and its lift, the touch that woke the phone
  // still ends here.
  if (code == 0) g.endWakingTouch();
  // Sent through clearTimer: on the trigger, so no pending hold, tap or unlock timer fires while
  // the feature is off.
  sendClearTimer(self, g.holdTimer());
  sendClearTimer(self, g.tapTimer());
  sendClearTimer(self, g.unlockTimer());
}

void dispatchTouch(id self, int64_t code) {
  switch (code) {
    case 0:
      ios::msgSend<void()>(self, "handleTouchUp"_sel);
      return;
    case 1:
      ios::msgSend<void()>(self, "handleTouchDown"_sel);
      return;
    case 2:
      ios::msgSend<void()>(self, "handleTouchHeld"_sel);
      return;
    default:
      return;
  }
}

void expirationTimerFired(id self, SEL cmd, id timer) {
  if (!featureOn()) slots<IntakeSlots>().expirationTimerFired(self, cmd, timer);
}

}  // namespace tactora::TACTORA_NS
