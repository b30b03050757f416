// TCQuickUnlockController, the iOS 8 plug-in's own class: an observer of the biometric monitor
// that wakes the dark screen when a finger is placed on the sensor. The iOS 9 plug-in makes no
// such class; its intake wakes the screen itself while quickWakeArmed is set.
#pragma once

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

inline constexpr const char* kQuickUnlockControllerClass = "TCQuickUnlockController";

// A new controller (alloc, init). The class is made the first time one is needed; a class of
// that name found already is used as it is.
id makeQuickUnlockController();

// -[TCQuickUnlockController biometricEventMonitor:handleBiometricEvent:].
void quickUnlockControllerEvent(id self, SEL cmd, id monitor, int64_t code);

}  // namespace tactora::TACTORA_NS
