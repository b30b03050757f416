// The tap and hold recogniser: turns touch down, lift and held into taps and holds with a hold
// timer and a tap timer, methods added to SpringBoard's reachability trigger class.
#pragma once

#include "springboard/gestures/gesture_state.h"

namespace tactora::TACTORA_NS {

inline constexpr double kHoldDelay_s = 0.43;

void handleTouchDown(id self, SEL cmd);
void handleTouchUp(id self, SEL cmd);
void handleTouchHeld(id self, SEL cmd);
// Invalidates the timer, if there is one.
void clearTimer(id self, SEL cmd, id timer);

// [SBLockScreenManager sharedInstance], kept once SpringBoard has one.
id lockScreenManager();
// [lockScreenManager() isUILocked], asked afresh.
bool uiLocked();
// A one-shot timer on the main run loop calling `selector` on `target` with the timer. The
// caller holds it if it keeps it.
id scheduleTimer(double interval_s, id target, SEL selector);
// Sends clearTimer: to the trigger object, as the engine's methods do.
void sendClearTimer(id trigger, id timer);

}  // namespace tactora::TACTORA_NS
