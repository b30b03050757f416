// The quick-unlock window: when the screen goes dark with quick unlock or quick wake on, a power
// assertion keeps the phone from idle sleep and the sensor is re-armed 0.4 s later, so that a
// finger placed on it wakes (and, without passcode lock, unlocks) the phone. The window closes
// when the screen lights up, unless a message lit it, or when its time runs out.
#pragma once

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

inline constexpr double kDefaultWindow_s = 7200.0;
inline constexpr int64_t kMessageFlagReset_ns = 1550000000;

// The power assertion, as power management shows it.
inline constexpr char kAssertionType[] = "NoIdleSleepAssertion";
inline constexpr char kAssertionName[] = "Tactora";
inline constexpr char kAssertionDetails[] = "Keep system from going in LL sleep";
inline constexpr char kAssertionReason[] = "Thanks @halvorsen";

// Replaced methods of SBUIBiometricEventMonitor.
void noteScreenDidTurnOff(id self, SEL cmd);
void noteScreenWillTurnOn(id self, SEL cmd);
// Added to SBUIBiometricEventMonitor, fired by sleepQuickUnlockTimer: the window ends.
void sleepQuickUnlockFired(id self, SEL cmd, id timer);

}  // namespace tactora::TACTORA_NS
