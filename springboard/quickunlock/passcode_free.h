// The passcode-free unlock: on a locked device without passcode lock, a finger resting 0.35 s on
// the sensor unlocks it; a lift before that cancels the unlock.
#pragma once

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

inline constexpr double kUnlockDelay_s = 0.35;

// Added to the trigger class.
void handleNoPasscodeUnlock(id self, SEL cmd, int64_t code);
void unlockDeviceFired(id self, SEL cmd, id timer);
// iOS 9: tests whether the event belongs to the passcode-free unlock and hands it over; true when
// it was taken.
bool tryNoPasscodeUnlock(id self, SEL cmd, int64_t code);
// The lock screen's passcode-free test shared by both variants: locked, no passcode lock, and
// "passcode_unlock" on (a missing key counts as on).
bool passcodeFreeUnlockApplies();
// [SBUserAgent sharedUserAgent].
id userAgent();

// iOS 8: replaced -[SBLockScreenViewController biometricEventMonitorDidAuthenticate:].
void lockScreenDidAuthenticate(id self, SEL cmd, id monitor);

}  // namespace tactora::TACTORA_NS
