#include "springboard/buttons/reachability.h"

#include "host/message.h"
#include "springboard/settings/settings_file.h"

namespace tactora::TACTORA_NS {

bool reachabilitySupported(PluginState& s, Id self, Sel cmd) {
  // Only the settings key decides: a run-time pause leaves reachability as it is, and a missing
  // or unreadable file counts as switched on.
  if (currentSwitchOn(s, "tactora_enabled")) return true;
  return s.reachabilitySupported(self, cmd);
}

Id reachabilityManagerSharedInstance(PluginState& s, Id self, Sel cmd) {
  Id manager = s.reachabilitySharedInstance(self, cmd);
  // On every fetch, whatever the settings: nothing else turns reachability back on once
  // SpringBoard has turned it off.
  host::send<void(bool)>(manager, host::sel("setReachabilityEnabled:"), true);
  return manager;
}

}  // namespace tactora::TACTORA_NS
