// The screenshot hooks on SBScreenShotter: a screenshot asked for while the sensor touch in
// progress is the one that woke the screen is dropped; every other one is SpringBoard's.
#pragma once

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

// Replaced -[SBScreenShotter saveScreenshot:].
void saveScreenshot(id self, SEL cmd, bool flash);
// Added -[SBScreenShotter clearBoolean]: empty. Not SpringBoard's clearBoolean, which has a body.
void screenShotterClearBoolean(id self, SEL cmd);

}  // namespace tactora::TACTORA_NS
