// Sensor event intake: the replaced event method of SpringBoard's reachability trigger, which
// takes every sensor event away from SpringBoard while the feature is on and turns it into the
// recogniser's touch calls. The bodies differ between the variants (ios8/, ios9/).
#pragma once

#include <cstdint>

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

// Replaced -[trigger biometricEventMonitor:handleBiometricEvent:].
void handleBiometricEvent(id self, SEL cmd, id monitor, int64_t code);
// Replaced -[trigger _expirationTimerFired:]: swallowed while the feature is on.
void expirationTimerFired(id self, SEL cmd, id timer);

// Shared by both variants: the feature is off, so SpringBoard gets the event and the engine's
// timers are cancelled (the tap count and the active touch are left as they are).
void intakeOffPath(id self, SEL cmd, id monitor, int64_t code);
// Codes 0, 1 and 2 to the recogniser; other codes do nothing.
void dispatchTouch(id self, int64_t code);

}  // namespace tactora::TACTORA_NS
