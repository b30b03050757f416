// The assistant toggle: opens the voice assistant when hidden, dismisses it when shown.
#pragma once

#include "springboard/state.h"

namespace tactora::TACTORA_NS {

void toggleAssistant(PluginState& s);

}  // namespace tactora::TACTORA_NS
