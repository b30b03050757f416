#include "springboard/gestures/recogniser.h"

#include <cassert>

#include "host/foundation.h"
#include "springboard/haptics/vibration.h"

namespace tactora::TACTORA_NS {

bool uiLocked(PluginState& s) {
  Id manager = host::send<Id()>(cachedClass(s.lockScreenManagerClass, "SBLockScreenManager"),
                                host::sel("sharedInstance"));
  return host::send<bool()>(manager, host::sel("isUILocked"));
}

Id scheduleTimer(PluginState& s, double interval_s, Id target, const char* selector) {
  Id timer = host::send<Id(double, Id, Sel, Id, bool)>(cachedClass(s.timerClass, "NSTimer"),
                                                       host::sels::scheduledTimer(), interval_s,
                                                       target, host::sel(selector), nullptr, false);
  // The plug-in keeps its own reference: it stays valid after the timer fired or was cancelled.
  if (timer) timer->retain();
  return timer;
}

void sendClearTimer(Id trigger, Id timer) {
  host::send<void(Id)>(trigger, host::sel("clearTimer:"), timer);
}

namespace {
// Only the most recent timer of each kind is held; the one it replaces is released.
void keep(Id& slot, Id timer) {
  if (slot) slot->release();
  slot = timer;
}
}  // namespace

void clearTimer(PluginState&, Id, Sel, Id timer) {
  if (timer) host::send<void()>(timer, host::sels::invalidate());
}

void handleTouchDown(PluginState& s, Id self, Sel) {
  if (s.wokeBySensor) {
    // The touch that woke the screen starts no gesture.
    s.tapCount = 0;
    return;
  }
  sendClearTimer(self, s.tapTimer);
  if (!s.lockedAtTouch) keep(s.holdTimer, scheduleTimer(s, kHoldDelay_s, self, "holdTimerFired:"));
  if (!s.touchActive && !s.vibrationDisabled && !s.lockedAtTouch && !s.controlCenterGesture)
    playVibration(s);
  if constexpr (kIOS9) {
    if (s.lockedAtTouch)
      s.touchActive = false;
    else if (!s.controlCenterGesture)
      s.touchActive = true;
  } else {
    if (!s.controlCenterGesture) s.touchActive = true;
  }
  s.holdFired = false;
}

void handleTouchUp(PluginState& s, Id self, Sel) {
  // On a locked interface every lift counts as a first tap: no double tap is recognised there.
  if (uiLocked(s)) s.tapCount = 0;
  s.wokeBySensor = false;
  sendClearTimer(self, s.holdTimer);
  if (!s.touchActive) {
    s.lockedAtTouch = false;
    s.holdFired = false;
    s.tapCount = 0;
    return;
  }
  if (!s.holdFired && !s.controlCenterGesture) {
    ++s.tapCount;
    assert(s.tapCount == 1 || s.tapCount == 2);
    if (s.tapCount == 2) {
      // The double tap is dispatched at the second lift, without waiting for the window.
      host::send<void(Id)>(self, host::sel("tapTimerFired:"), nullptr);
    } else {
      keep(s.tapTimer, scheduleTimer(s, s.tapWindow_s, self, "tapTimerFired:"));
    }
  }
  s.lockedAtTouch = false;
  s.touchActive = false;
  s.holdFired = false;
}

void handleTouchHeld(PluginState& s, Id self, Sel) {
  if (!s.lockedAtTouch && s.touchActive) s.holdFired = true;
  s.tapCount = 0;
  sendClearTimer(self, s.holdTimer);
}

}  // namespace tactora::TACTORA_NS
