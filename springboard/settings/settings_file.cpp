#include "springboard/settings/settings_file.h"

#include "host/foundation.h"

namespace tactora::TACTORA_NS {

std::optional<host::PDict> readSettingsFile() {
  return host::dictionaryWithContentsOfFile(kSettingsPath);
}

namespace {
std::optional<host::PValue> find(const host::PDict& d, const char* key) {
  auto it = d.find(key);
  if (it == d.end()) return std::nullopt;
  return it->second;
}
}  // namespace

std::optional<host::PValue> currentSetting(const PluginState& s, const char* key) {
  if (s.cachedSettings) return find(*s.cachedSettings, key);
  // No kept copy yet: read the file for this one look-up and keep nothing of it.
  auto file = readSettingsFile();
  return file ? find(*file, key) : std::nullopt;
}

bool currentSwitchOn(const PluginState& s, const char* key) {
  auto v = currentSetting(s, key);
  return !v || host::boolValue(*v);
}

bool featureOn(const PluginState& s) {
  return !s.runtimeDisabled && currentSwitchOn(s, "tactora_enabled");
}

}  // namespace tactora::TACTORA_NS
