// The touch vibration as every plug-in that plays it describes it: the pulse value with its
// device rule, and the pattern dictionaries handed to the vibrator or the vibrate system sound.
#pragma once

#include <ios/objc.h>

namespace tactora::common {

// What the device rule looks at: whether the device says it is something other than a phone
// (a device that does not answer the question says nothing), and, otherwise, the longer side of
// its main screen in points.
struct DeviceShape {
  bool otherThanPhone = false;
  double longerSide_pt = 0.0;
};

// The pulse value for a base strength: full on a phone whose screen's longer side is exactly
// 568 points (in either orientation), half on every other phone and on every other device.
constexpr float pulseFor(float base, DeviceShape shape) {
  return !shape.otherThanPhone && shape.longerSide_pt == 568.0 ? base : base * 0.5f;
}

// The running device's shape, asked of UIDevice and UIScreen; the screen is asked only when the
// device does not say it is something other than a phone.
DeviceShape currentDeviceShape();

// The pulse value on the running device.
float pulseValue(float base);

// The pattern dictionaries (autoreleased NSDictionary objects, every number a 32-bit float
// number): the full form for the vibrator interface, the short form for the vibrate system
// sound. Only the pulse, the second element of "VibePattern", varies.
ios::id fullPattern(float pulse);
ios::id shortPattern(float pulse);

}  // namespace tactora::common
