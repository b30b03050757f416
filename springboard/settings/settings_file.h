// The settings file as the SpringBoard plug-in reads it: its path, and the at-use look-up rule
// (the kept copy when present, otherwise the file read afresh for that one look-up).
#pragma once

#include <optional>

#include "host/plist.h"
#include "springboard/state.h"

namespace tactora::TACTORA_NS {

inline constexpr const char* kSettingsPath =
    "/var/mobile/Library/Preferences/com.brindlefox.tactora.plist";

// The whole file: its root dictionary, or nothing when absent, unreadable or not a dictionary.
std::optional<host::PDict> readSettingsFile();

// One key through currentSettings; nothing when the key (or the file) is absent.
std::optional<host::PValue> currentSetting(const PluginState& s, const char* key);

// A boolean key read at use where a missing key counts as on ("tactora_enabled",
// "passcode_unlock").
bool currentSwitchOn(const PluginState& s, const char* key);

// The enable test: the feature is on unless paused at run time or switched off in the settings.
bool featureOn(const PluginState& s);

}  // namespace tactora::TACTORA_NS
