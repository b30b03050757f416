/*
 * Stores a reload's dictionary and reads its "tactora_enabled" switch once, for every later enable
 * test.
 */
#include "springboard/settings/settings_state.h"

#include "springboard/settings/settings_file.h"

namespace tactora::TACTORA_NS {

void RuntimeSettings::keepCopy(id dictionary) {
  cachedSettings.set(dictionary);
  keptCopyEnabled = switchOn(settingIn(dictionary, "tactora_enabled"));
}

}  // namespace tactora::TACTORA_NS
