// What the two SpringBoards need done differently, one function per difference: each is defined
// once in ios8/ and once in ios9/, and the build links the variant's own.
#pragma once

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

// The class of SpringBoard's reachability trigger.
const char* triggerClassName();

// Whether a touch that starts on the sensor is active, at touch-down: iOS 9 never makes a touch
// on the locked interface active.
bool touchActiveAtTouchDown(bool lockedAtTouch, bool controlCenterGesture, bool wasActive);

// Hands one lock button event to SpringBoard.
void deliverLockButtonEvent(id app, id event, bool down);
// iOS 9 clears the active touch a while after each emulated lock press.
bool lockPressClearsTouchLater();

// Run when SpringBoard has made its biometric monitor (iOS 8 makes its quick unlock controller).
void monitorMade();
// Arms the dark screen's quick wake on the monitor.
void armQuickWake(id monitor);
// The touch-down of a passcode-free unlock on a dark screen without quick unlock: true when the
// touch was used up there (iOS 9) and unlocks nothing.
bool touchUsedUpOnDarkScreen();
// The screen lights up for someone (not for a message): the quick wake disarms or the iOS 8
// controller stops listening.
void screenLitForUser(id monitor);
// The screen lights up, whatever lit it.
void screenWillLight();
// The quick-unlock window's time ran out.
void quickWindowExpired(id monitor);

// The vibration played straight to the hardware: the vibrator (iOS 8) or a request to the media
// server plug-in (iOS 9).
void playDirectVibration();

}  // namespace tactora::TACTORA_NS
