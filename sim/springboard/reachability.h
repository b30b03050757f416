// Reachability: SBReachabilityManager, and SpringBoard's own trigger (iOS 8's
// SBReachabilityTapTrigger, iOS 9's SBReachabilityTrigger), which watches the fingerprint sensor
// for two quick touches.
#pragma once

#include "sim/springboard/springboard.h"

namespace sim {

// The second touch must come within this of the first.
inline constexpr double kReachabilityTouchWindowSeconds = 0.3;
// Reachability needs a screen whose longer side has at least this many points.
inline constexpr double kReachabilityMinScreenPoints = 667.0;

void defineReachabilityClasses(SpringBoard& sb);
// At start-up: enables reachability where supported and, when the device does, registers
// SpringBoard's trigger with the biometric monitor.
void startReachability(SpringBoard& sb);
void setReachabilityActive(SpringBoard& sb, bool active);

}  // namespace sim
