// SBScreenShotter: saves a screenshot when home and lock are pressed together.
#pragma once

#include "sim/springboard/springboard.h"

namespace sim {

void defineScreenShotterClass(SpringBoard& sb);
// [[SBScreenShotter sharedInstance] saveScreenshot:YES], sent.
void takeScreenshot(SpringBoard& sb);

}  // namespace sim
