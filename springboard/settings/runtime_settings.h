// The runtime settings' life: converted once at start-up, reloaded on "tc8_setting_updated",
// and the run-time pause and resume on "tactora.disable" and "tactora.enable".
#pragma once

#include "springboard/settings/settings_state.h"

namespace tactora::TACTORA_NS {

// Reads the file once (keeping nothing of it) and registers the three observers.
void loadStartupSettings();
void reloadSettings();
void resumeFeature();
void suspendFeature();

}  // namespace tactora::TACTORA_NS
