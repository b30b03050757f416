// SBAssistantController: the voice assistant, opened by holding the home button.
#pragma once

#include "sim/springboard/springboard.h"

namespace sim {

void defineAssistantClass(SpringBoard& sb);
// SpringBoard makes the controller at start-up when the assistant is supported and enabled.
void createAssistant(SpringBoard& sb);
// The home button was held: asks the controller (sent) to show the assistant.
void openAssistantFromHomeButton(SpringBoard& sb);
// Sends dismissAssistantViewIfNecessary: to the controller.
void dismissAssistant(SpringBoard& sb);
void setAssistantVisible(SpringBoard& sb, bool visible);

}  // namespace sim
