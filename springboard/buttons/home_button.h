// Home button emulation: an emulated press handed to SpringBoard's own home-button handlers, and
// the replaced handlers that tell emulated presses from physical ones.
#pragma once

#include "springboard/state.h"

namespace tactora::TACTORA_NS {

// One press and release of the home button, back to back.
void pressHomeButton(PluginState& s);

// Replaced -[SpringBoard _menuButtonDown:], _menuButtonUp:, isMenuDoubleTapAllowed.
void menuButtonDown(PluginState& s, Id self, Sel cmd, Id event);
void menuButtonUp(PluginState& s, Id self, Sel cmd, Id event);
bool isMenuDoubleTapAllowed(PluginState& s, Id self, Sel cmd);
// Added -[SpringBoard clearBoolean]: ends the veto that follows a physical press.
void springBoardClearBoolean(PluginState& s, Id self, Sel cmd);

}  // namespace tactora::TACTORA_NS
