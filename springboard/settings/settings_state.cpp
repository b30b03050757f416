#include "springboard/settings/settings_state.h"

#include "springboard/settings/settings_file.h"

namespace tactora::TACTORA_NS {

void RuntimeSettings::keepCopy(id dictionary) {
  setHeld(cachedSettings, dictionary);
  id enabled = settingIn(dictionary, "tactora_enabled");
  keptCopyEnabled = !enabled || boolOf(enabled);
}

}  // namespace tactora::TACTORA_NS
