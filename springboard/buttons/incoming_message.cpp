#include "springboard/buttons/incoming_message.h"

#include "springboard/quickunlock/quick_unlock_state.h"
#include "springboard/startup/slots.h"

namespace tactora::TACTORA_NS {

void didReceiveIncomingMessage(id self, SEL cmd, id connection, id message) {
  QuickUnlockState& q = quickUnlockState();
  // Whatever the message and whatever the settings; only the quick-unlock window lowers it.
  q.incomingMessageFlag = true;
  // A message lights the dark screen, if at all, while SpringBoard handles it: a screen-on
  // within this call is the message's, and only such a one keeps the quick-unlock window open.
  const bool outer = q.messageInHand;
  q.messageInHand = true;
  slots<ButtonSlots>().didReceiveIncomingMessage(self, cmd, connection, message);
  q.messageInHand = outer;
}

}  // namespace tactora::TACTORA_NS
