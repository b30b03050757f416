// SBApplication: one object per app bundle identifier, whose state SpringBoard changes.
#pragma once

#include <cstdint>
#include <string>

#include "sim/springboard/springboard.h"

namespace sim {

inline constexpr uint32_t kAppStateBackground = 4;  // running in the background
inline constexpr uint32_t kAppStateForeground = 8;  // running in front

void defineApplicationClass(SpringBoard& sb);
// The app's object, made the first time its bundle identifier is seen.
host::Id application(SpringBoard& sb, const std::string& bundleId);
// Sends setApplicationState: to the app's object.
void setApplicationState(SpringBoard& sb, const std::string& bundleId, uint32_t state);
// The app comes to the front; the one in front before goes to the background.
void launchApplication(SpringBoard& sb, const std::string& bundleId);

}  // namespace sim
