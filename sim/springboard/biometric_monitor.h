// The fingerprint sensor's monitor, SBUIBiometricEventMonitor: it delivers the sensor's finger
// events to its observers while finger detection or matching runs.
#pragma once

#include <cstdint>

#include "sim/springboard/springboard.h"

namespace sim {

// Sensor event codes as the monitor hands them to its observers.
inline constexpr int64_t kFingerUp = 0;
inline constexpr int64_t kFingerDown = 1;
inline constexpr int64_t kFingerHeld = 2;

void defineBiometricMonitor(SpringBoard& sb);
// [SBUIBiometricEventMonitor sharedInstance], sent.
host::Id biometricMonitor(SpringBoard& sb);
// Sets the monitor's _screenIsOff, as SpringBoard does around the screen's changes.
void setScreenIsOff(SpringBoard& sb, bool off);

// The sensor reports an event.
void sensorEvent(SpringBoard& sb, int64_t code);
// The sensor matched an enrolled finger.
void fingerprintMatch(SpringBoard& sb);

}  // namespace sim
