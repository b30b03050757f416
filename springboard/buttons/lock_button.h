// Lock button emulation: one press of the sleep/wake button, as a down and an up system event
// handed back to back to SpringBoard's own lock-button handlers.
#pragma once

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

void pressLockButton();

}  // namespace tactora::TACTORA_NS
