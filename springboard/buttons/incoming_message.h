// The remote-notification server hook: every incoming message is noted, so that the quick wake
// does not take the sensor touch that follows a message for a wish to wake the phone.
#pragma once

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

// Replaced -[SBRemoteNotificationServer connection:didReceiveIncomingMessage:].
void didReceiveIncomingMessage(id self, SEL cmd, id connection, id message);

}  // namespace tactora::TACTORA_NS
