#include "springboard/buttons/reachability.h"

#include "springboard/settings/settings_file.h"
#include "springboard/startup/slots.h"

namespace tactora::TACTORA_NS {

bool reachabilitySupported(id self, SEL cmd) {
  // Only the settings key decides: a run-time pause leaves reachability as it is, and a missing
  // or unreadable file counts as switched on.
  if (currentSwitchOn("tactora_enabled")) return true;
  return slots<ButtonSlots>().reachabilitySupported(self, cmd);
}

id reachabilityManagerSharedInstance(id self, SEL cmd) {
  id manager = slots<ButtonSlots>().reachabilitySharedInstance(self, cmd);
  // On every fetch, whatever the settings: nothing else turns reachability back on once
  // SpringBoard has turned it off.
  ios::msgSend<void(bool)>(manager, "setReachabilityEnabled:"_sel, true);
  return manager;
}

}  // namespace tactora::TACTORA_NS
