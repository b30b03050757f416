// Home button emulation: an emulated press handed to SpringBoard's own home-button handlers, and
// the replaced handlers that tell emulated presses from physical ones.
#pragma once

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

// One press and release of the home button, back to back.
void pressHomeButton();

// Replaced -[SpringBoard _menuButtonDown:], _menuButtonUp:, isMenuDoubleTapAllowed.
void menuButtonDown(id self, SEL cmd, id event);
void menuButtonUp(id self, SEL cmd, id event);
bool isMenuDoubleTapAllowed(id self, SEL cmd);
// Added -[SpringBoard clearBoolean]: ends the veto that follows a physical press.
void springBoardClearBoolean(id self, SEL cmd);

}  // namespace tactora::TACTORA_NS
