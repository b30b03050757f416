// The touch vibration: played through the vibrator interface or the vibrate system sound, or, in
// the iOS 9 plug-in, requested from the media server plug-in by notification.
#pragma once

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

void playVibration();

// The pulse value for a base strength: full on a phone whose screen's longer side is exactly
// 568 points, half everywhere else.
float pulseValue(float base);
// The pattern dictionaries (NSDictionary): full form for the vibrator, short form for the system
// sound.
id fullPattern(float pulse);
id shortPattern(float pulse);

inline constexpr const char* kVibrate6sNotification = "com.brindlefox.tactora8.vibrate.6s";
inline constexpr const char* kVibrateNot6sNotification = "com.brindlefox.tactora8.vibrate.not6s";

}  // namespace tactora::TACTORA_NS
