#include "springboard/settings/settings_file.h"

#include <ios/foundation.h>

#include "springboard/settings/settings_state.h"

namespace tactora::TACTORA_NS {

id readSettingsFile() {
  return ios::msgSend<id(id)>(ios::objc_getClass("NSDictionary"),
                              "dictionaryWithContentsOfFile:"_sel, ios::NSSTR(kSettingsPath));
}

id settingIn(id dictionary, const char* key) {
  if (!dictionary) return nil;
  id k = ios::msgSend<id(const char*)>(ios::objc_getClass("NSString"), "stringWithUTF8String:"_sel,
                                       key);
  return ios::msgSend<id(id)>(dictionary, "objectForKey:"_sel, k);
}

id currentSetting(const char* key) {
  if (id kept = runtimeSettings().cachedSettings) return settingIn(kept, key);
  // No kept copy yet: read the file for this one look-up and keep nothing of it.
  return settingIn(readSettingsFile(), key);
}

bool currentSwitchOn(const char* key) {
  id v = currentSetting(key);
  return !v || boolOf(v);
}

bool featureOn() {
  return !runtimeSettings().runtimeDisabled && currentSwitchOn("tactora_enabled");
}

}  // namespace tactora::TACTORA_NS
