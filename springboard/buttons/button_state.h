// The button emulation's state: a home press of the plug-in's own in progress, a physical home
// press that vetoes the sensor's taps, and a control centre swipe that does the same.
#pragma once

#include <ios/image.h>

#include "springboard/variant.h"

namespace tactora::TACTORA_NS {

struct ButtonState {
  bool syntheticHomePress = false;
  bool hardwareHomePressed = false;
  bool controlCenterGesture = false;
};

inline ButtonState& buttonState() { return ios::imageStatic<ButtonState>(); }

}  // namespace tactora::TACTORA_NS
