// The runtime settings' life: converted once at start-up, reloaded on "tc8_setting_updated",
// and the run-time pause and resume on "tactora.disable" and "tactora.enable".
#pragma once

#include "springboard/state.h"

namespace tactora::TACTORA_NS {

// Reads the file once (keeping nothing of it) and registers the three observers.
void loadStartupSettings(PluginState& s);
void reloadSettings(PluginState& s);
void resumeFeature(PluginState& s);
void suspendFeature(PluginState& s);

}  // namespace tactora::TACTORA_NS
