// What each timeline line does to the phone: the meaning the scenario language gives it, shared by
// the scenario runner and the soak harness.
#pragma once

#include "sim/device.h"
#include "sim/scenario/scenario.h"

namespace sim::scenario {

// Plays one timeline line on the device, at the device's current time. A state check is an
// expectation, not something done to the phone: it does nothing here. Throws std::runtime_error
// when the settings file cannot be written.
void playAction(Device& device, const Action& a);

}  // namespace sim::scenario
