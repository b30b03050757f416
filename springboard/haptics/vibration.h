// The touch vibration: played through the vibrator interface or the vibrate system sound, or, in
// the iOS 9 plug-in, requested from the media server plug-in by notification.
#pragma once

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

// The pulse rule, the pattern dictionaries and the request names are the plug-ins' shared ones
// (plugin_common/).
void playVibration();

}  // namespace tactora::TACTORA_NS
