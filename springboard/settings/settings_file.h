// The settings file as the SpringBoard plug-in reads it: its path, and the at-use look-up rule
// (the kept copy when present, otherwise the file read afresh for that one look-up).
#pragma once

#include <ios/foundation.h>

#include <cstddef>

#include "plugin_common/names.h"
#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

using common::kSettingsPath;

// +[NSDictionary dictionaryWithContentsOfFile:]: the root dictionary, or nil when the file is
// absent, unreadable or not a dictionary.
id readSettingsFile();
// [dictionary objectForKey:key]; nil for a nil dictionary or a missing key.
id settingIn(id dictionary, id key);

// One key through the kept copy or the file; nil when the key (or the file) is absent.
id currentSetting(id key);

// A switch's value ("tactora_enabled", "passcode_unlock"): a missing one counts as on.
bool switchOn(id value);
// A switch read at use.
bool currentSwitchOn(id key);

// A key named by a literal is the process's constant string for it (@"key"), made once; a key
// known only at run time is an NSString the caller makes.
template <size_t N>
id settingIn(id dictionary, const char (&key)[N]) {
  return settingIn(dictionary, ios::NSSTR(key));
}
template <size_t N>
id currentSetting(const char (&key)[N]) {
  return currentSetting(ios::NSSTR(key));
}
template <size_t N>
bool currentSwitchOn(const char (&key)[N]) {
  return currentSwitchOn(ios::NSSTR(key));
}

// The enable test: the feature is on unless paused at run time or switched off in the settings.
bool featureOn();

}  // namespace tactora::TACTORA_NS
