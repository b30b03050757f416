// The Settings app process ("Preferences"), where the plug-in's settings pane writes its file.
#pragma once

#include <string>

#include "host/plist.h"
#include "host/process.h"
#include "host/world.h"

namespace sim {

// The plug-in's settings, as the pane writes them.
inline constexpr const char* kSettingsFile =
    "/var/mobile/Library/Preferences/com.brindlefox.tactora.plist";

// Starts "Preferences": its injected plug-ins, then its application object.
host::Process& startSettingsApp(host::World& world);
// What the pane does when the user changes a setting: read the file (an absent or unreadable
// one reads as empty), set the key, write the file atomically, then post `notification` (none
// when empty) as a Darwin notification.
void paneSet(host::Process& settings, const std::string& key, const host::PValue& value,
             const std::string& notification);

}  // namespace sim
