// The touch vibration: played through the vibrator interface or the vibrate system sound, or, in
// the iOS 9 plug-in, requested from the media server plug-in by notification.
#pragma once

#include "host/plist.h"
#include "springboard/state.h"

namespace tactora::TACTORA_NS {

void playVibration(PluginState& s);

// The pulse value for a base strength: full on a phone whose screen's longer side is exactly
// 568 points, half everywhere else.
float pulseValue(PluginState& s, float base);
// The pattern dictionaries: full form for the vibrator, short form for the system sound.
host::PDict fullPattern(float pulse);
host::PDict shortPattern(float pulse);

inline constexpr const char* kVibrate6sNotification = "com.brindlefox.tactora8.vibrate.6s";
inline constexpr const char* kVibrateNot6sNotification = "com.brindlefox.tactora8.vibrate.not6s";

}  // namespace tactora::TACTORA_NS
