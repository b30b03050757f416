#include "springboard/buttons/control_center.h"

#include "host/foundation.h"

namespace tactora::TACTORA_NS {

void controlCenterSwipeBegan(PluginState& s, Id self, Sel cmd, Id argument) {
  s.controlCenterGesture = true;
  s.controlCenterSwipeBegan(self, cmd, argument);
  // Each start lowers the flag on its own clock and nothing cancels that: a second swipe soon
  // after the first gets a shorter veto, never a longer one.
  PluginState* state = &s;
  host::dispatch_after(host::dispatch_time(host::DISPATCH_TIME_NOW, kControlCenterVeto_ns),
                       host::dispatch_get_main_queue(),
                       [state] { state->controlCenterGesture = false; });
}

}  // namespace tactora::TACTORA_NS
