#include "springboard/buttons/incoming_message.h"

#include "springboard/quickunlock/quick_unlock_state.h"
#include "springboard/startup/slots.h"

namespace tactora::TACTORA_NS {

void didReceiveIncomingMessage(id self, SEL cmd, id connection, id message) {
  // Whatever the message and whatever the settings; only the quick-unlock window lowers it.
  quickUnlockState().incomingMessageFlag = true;
  slots<ButtonSlots>().didReceiveIncomingMessage(self, cmd, connection, message);
}

}  // namespace tactora::TACTORA_NS
