// The keys of the plug-ins' settings file, in one place: the scenario runner warns when a
// timeline line writes a key that none of the plug-ins reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sim::scenario {

// The keys the plug-ins and their Settings pane define, without the per-app pause keys.
const std::vector<std::string>& settingsKeys();

// The per-app pause key is this prefix and the app's bundle identifier
// ("TC-com.apple.mobilesafari").
inline constexpr std::string_view kPerAppKeyPrefix = "TC-";

// Whether a key is one the settings file defines: a listed key, or "TC-" and a bundle identifier.
bool isSettingsKey(std::string_view key);

}  // namespace sim::scenario
