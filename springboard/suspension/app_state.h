// Per-app suspension: the replaced -[SBApplication setApplicationState:], which pauses the
// feature while an app marked in the settings comes to the foreground and resumes it whenever an
// app goes to the background. It only posts "tactora.disable" or "tactora.enable"; the handlers
// of the runtime settings do the rest once SpringBoard's own state change is over.
#pragma once

#include <cstdint>

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

// SpringBoard's values for an app running in the foreground and in the background.
inline constexpr uint32_t kAppStateForeground = 8;
inline constexpr uint32_t kAppStateBackground = 4;

// Replaced -[SBApplication setApplicationState:]: always passes the change on.
void setApplicationState(id self, SEL cmd, uint32_t state);

}  // namespace tactora::TACTORA_NS
