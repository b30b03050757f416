/*
 * Keeps the fixed list of settings keys and answers whether a key is in it or is a per-app pause
 * key.
 */
#include "sim/scenario/settings_keys.h"

#include <algorithm>

namespace sim::scenario {

const std::vector<std::string>& settingsKeys() {
  static const std::vector<std::string> keys = {
      "tactora_enabled",    "vibrate",        "tactora.intensity", "override_vibrate",
      "quickunlock",        "quickwake",      "tactora.qu.time",   "passcode_unlock",
      "doubletap.slider",   "tactora.single", "tactora.double",    "tactora.tapandhold",
      "tactora.onetaphold",
  };
  return keys;
}

// The key must be longer than the prefix, so "TC-" alone fails while "TC-x" passes; any other key
// needs an exact match in the list, found by a linear search.
bool isSettingsKey(std::string_view key) {
  if (key.size() > kPerAppKeyPrefix.size() &&
      key.substr(0, kPerAppKeyPrefix.size()) == kPerAppKeyPrefix)
    return true;
  const auto& keys = settingsKeys();
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace sim::scenario
