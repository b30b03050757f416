// The biometric monitor's hooks: a trigger object stays registered from the monitor's creation
// on, finger detection keeps running while a finger rests, a stop of matching is followed by a
// restart of detection where Gatekeld is installed, the iOS 9 lock screen coming to the top starts
// matching or detection, and the sensor is re-armed for the quick wake after the screen goes dark.
#pragma once

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

inline constexpr double kRearmDelay_s = 0.4;
inline constexpr int64_t kDetectionRestart_ns = 300000000;
inline constexpr char kGatekeldPath[] = "/Library/MobileSubstrate/DynamicLibraries/Gatekeld.dylib";

// Quick unlock or quick wake is on, the feature is not paused, and "tactora_enabled" is on (a
// missing key counts as on).
bool quickGate();

// [SBUIBiometricEventMonitor sharedInstance].
id sharedMonitor();
// The monitor's `_screenIsOff` byte. A monitor without that variable counts as lit, so nothing
// that waits for a dark screen ever acts on it.
bool monitorScreenIsOff(id monitor);

// Replaced methods of SBUIBiometricEventMonitor.
id monitorInit(id self, SEL cmd);
void monitorAddObserver(id self, SEL cmd, id observer);
void stopFingerDetection(id self, SEL cmd);
void stopMatching(id self, SEL cmd);
void setLockScreenTopmost(id self, SEL cmd, bool topmost);  // iOS 9 only

// Added to SBUIBiometricEventMonitor: re-arms the sensor for the quick wake, or tries again
// 0.4 s later while a finger rests.
void enableSensing(id self, SEL cmd);

}  // namespace tactora::TACTORA_NS
