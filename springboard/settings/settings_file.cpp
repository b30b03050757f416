#include "springboard/settings/settings_file.h"

#include <ios/foundation.h>

#include "springboard/host_classes.h"
#include "springboard/settings/settings_state.h"

namespace tactora::TACTORA_NS {

id readSettingsFile() {
  return ios::msgSend<id(id)>(hostClass(&HostClasses::dictionary, "NSDictionary"),
                              "dictionaryWithContentsOfFile:"_sel, ios::NSSTR(kSettingsPath));
}

id settingIn(id dictionary, id key) {
  if (!dictionary) return nil;
  return ios::msgSend<id(id)>(dictionary, "objectForKey:"_sel, key);
}

id currentSetting(id key) {
  if (id kept = runtimeSettings().cachedSettings) return settingIn(kept, key);
  // No kept copy yet: read the file for this one look-up and keep nothing of it.
  return settingIn(readSettingsFile(), key);
}

bool switchOn(id value) { return !value || boolOf(value); }

bool currentSwitchOn(id key) { return switchOn(currentSetting(key)); }

bool featureOn() {
  const RuntimeSettings& s = runtimeSettings();
  if (s.runtimeDisabled) return false;
  // The kept copy's answer, read when it was kept; without one, the file's at this use.
  return s.cachedSettings ? s.keptCopyEnabled : currentSwitchOn("tactora_enabled");
}

}  // namespace tactora::TACTORA_NS
