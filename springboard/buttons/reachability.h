// The reachability hooks: the gesture engine lives on SpringBoard's reachability trigger, so
// reachability is reported as supported while the feature is switched on in the settings, and it
// is switched on each time SpringBoard fetches its reachability manager.
#pragma once

#include "springboard/state.h"

namespace tactora::TACTORA_NS {

// Replaced +[SBReachabilityManager reachabilitySupported].
bool reachabilitySupported(PluginState& s, Id self, Sel cmd);
// Replaced +[SBReachabilityManager sharedInstance].
Id reachabilityManagerSharedInstance(PluginState& s, Id self, Sel cmd);

}  // namespace tactora::TACTORA_NS
