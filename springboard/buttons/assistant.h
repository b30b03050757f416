// The assistant toggle: opens the voice assistant when hidden, dismisses it when shown.
#pragma once

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

void toggleAssistant();

}  // namespace tactora::TACTORA_NS
