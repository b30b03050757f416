// The reachability hooks: the gesture engine lives on SpringBoard's reachability trigger, so
// reachability is reported as supported while the feature is switched on in the settings, and it
// is switched on each time SpringBoard fetches its reachability manager.
#pragma once

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

// Replaced +[SBReachabilityManager reachabilitySupported].
bool reachabilitySupported(id self, SEL cmd);
// Replaced +[SBReachabilityManager sharedInstance].
id reachabilityManagerSharedInstance(id self, SEL cmd);

}  // namespace tactora::TACTORA_NS
