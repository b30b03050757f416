// The tap and hold recogniser: turns touch down, lift and held into taps and holds with a hold
// timer and a tap timer, methods added to SpringBoard's reachability trigger class.
#pragma once

#include "springboard/state.h"

namespace tactora::TACTORA_NS {

inline constexpr double kHoldDelay_s = 0.43;

void handleTouchDown(PluginState& s, Id self, Sel cmd);
void handleTouchUp(PluginState& s, Id self, Sel cmd);
void handleTouchHeld(PluginState& s, Id self, Sel cmd);
// Invalidates the timer, if there is one.
void clearTimer(PluginState& s, Id self, Sel cmd, Id timer);

// [[SBLockScreenManager sharedInstance] isUILocked], asked afresh.
bool uiLocked(PluginState& s);
// A one-shot timer on the main run loop calling `selector` on `target` with the timer.
Id scheduleTimer(PluginState& s, double interval_s, Id target, const char* selector);
// Sends clearTimer: to the trigger object, as the engine's methods do.
void sendClearTimer(Id trigger, Id timer);

}  // namespace tactora::TACTORA_NS
