#include "springboard/gestures/recogniser.h"

#include "springboard/buttons/button_state.h"
#include "springboard/haptics/vibration.h"
#include "springboard/host_classes.h"
#include "springboard/settings/settings_state.h"
#include "springboard/variant_rules.h"

namespace tactora::TACTORA_NS {

namespace {
// SpringBoard's lock screen manager is one object for the life of the process: asked for once
// (until it exists), since every sensor event reads the lock state more than once.
struct LockScreen {
  Held manager;
};
}  // namespace

id lockScreenManager() {
  Held& manager = ios::imageStatic<LockScreen>().manager;
  if (!manager)
    manager.set(ios::msgSend<id()>(
        hostClass(&HostClasses::lockScreenManager, "SBLockScreenManager"), "sharedInstance"_sel));
  return manager;
}

bool uiLocked() { return ios::msgSend<bool()>(lockScreenManager(), "isUILocked"_sel); }

id scheduleTimer(double interval_s, id target, SEL selector) {
  return ios::msgSend<id(double, id, SEL, id, bool)>(
      hostClass(&HostClasses::timer, "NSTimer"),
      "scheduledTimerWithTimeInterval:target:selector:userInfo:repeats:"_sel, interval_s, target,
      selector, nil, false);
}

void sendClearTimer(id trigger, id timer) {
  ios::msgSend<void(id)>(trigger, "clearTimer:"_sel, timer);
}

void clearTimer(id, SEL, id timer) {
  if (timer) ios::msgSend<void()>(timer, "invalidate"_sel);
}

void handleTouchDown(id self, SEL) {
  GestureState& g = gestureState();
  const bool controlCenterGesture = buttonState().controlCenterGesture;
  if (g.wokeBySensor()) {
    // The touch that woke the screen starts no gesture.
    g.resetTaps();
    return;
  }
  sendClearTimer(self, g.tapTimer());
  if (!g.lockedAtTouch()) g.holdHoldTimer(scheduleTimer(kHoldDelay_s, self, "holdTimerFired:"_sel));
  if (!g.touchActive() && !runtimeSettings().vibrationDisabled && !g.lockedAtTouch() &&
      !controlCenterGesture)
    playVibration();
  g.touchDown(touchActiveAtTouchDown(g.lockedAtTouch(), controlCenterGesture, g.touchActive()));
}

void handleTouchUp(id self, SEL) {
  GestureState& g = gestureState();
  // On a locked interface every lift counts as a first tap: no double tap is recognised there.
  if (uiLocked()) g.resetTaps();
  g.endWakingTouch();
  sendClearTimer(self, g.holdTimer());
  if (!g.touchActive()) {
    g.endTouch();
    g.resetTaps();
    return;
  }
  if (!g.holdFired() && !buttonState().controlCenterGesture) {
    g.countTap();
    if (g.tapCount() == 2) {
      // The double tap is dispatched at the second lift, without waiting for the window.
      ios::msgSend<void(id)>(self, "tapTimerFired:"_sel, nil);
    } else {
      g.holdTapTimer(scheduleTimer(runtimeSettings().tapWindow_s, self, "tapTimerFired:"_sel));
    }
  }
  g.endTouch();
}

void handleTouchHeld(id self, SEL) {
  GestureState& g = gestureState();
  if (!g.lockedAtTouch() && g.touchActive()) g.holdTouch();
  g.resetTaps();
  sendClearTimer(self, g.holdTimer());
}

}  // namespace tactora::TACTORA_NS
