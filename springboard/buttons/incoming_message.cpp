#include "springboard/buttons/incoming_message.h"

namespace tactora::TACTORA_NS {

void didReceiveIncomingMessage(PluginState& s, Id self, Sel cmd, Id connection, Id message) {
  // Whatever the message and whatever the settings; only the quick-unlock window lowers it.
  s.incomingMessageFlag = true;
  s.didReceiveIncomingMessage(self, cmd, connection, message);
}

}  // namespace tactora::TACTORA_NS
