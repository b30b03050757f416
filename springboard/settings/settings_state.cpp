#include "springboard/settings/settings_state.h"

namespace tactora::TACTORA_NS {

void RuntimeSettings::keepCopy(id dictionary) { setHeld(cachedSettings, dictionary); }

}  // namespace tactora::TACTORA_NS
