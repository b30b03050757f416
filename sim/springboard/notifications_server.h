// SBRemoteNotificationServer: remote-notification messages reach SpringBoard here; one that
// lights the screen lights a dark screen for a while.
#pragma once

#include "sim/springboard/springboard.h"

namespace sim {

// How long a screen lit by a message stays lit when nobody touches the device.
inline constexpr int64_t kMessageScreenNs = 8'000'000'000;

void defineNotificationServerClass(SpringBoard& sb);
void createNotificationServer(SpringBoard& sb);
// A message arrives from the push connection: the server gets it, sent.
void incomingMessage(SpringBoard& sb, bool lightsScreen);

}  // namespace sim
