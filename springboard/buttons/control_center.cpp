#include "springboard/buttons/control_center.h"

#include "springboard/buttons/button_state.h"
#include "springboard/later.h"
#include "springboard/startup/slots.h"

namespace tactora::TACTORA_NS {

void controlCenterSwipeBegan(id self, SEL cmd, id argument) {
  buttonState().controlCenterGesture = true;
  slots<ButtonSlots>().controlCenterSwipeBegan(self, cmd, argument);
  // Each start lowers the flag on its own clock, and nothing cancels that.
  runLater(kControlCenterVeto_ns, &endControlCenterVeto, nil);
  // So a second swipe soon after the first gets a shorter veto, never a longer one.
}

void endControlCenterVeto(id) { buttonState().controlCenterGesture = false; }

}  // namespace tactora::TACTORA_NS
