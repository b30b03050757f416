// The control center's swipe: iOS 8's SBControlCenterSwipeGestureRecognizer, iOS 9's
// SBControlCenterController.
#pragma once

#include "sim/springboard/springboard.h"

namespace sim {

void defineControlCenterClass(SpringBoard& sb);
void createControlCenter(SpringBoard& sb);
// The swipe begins: SpringBoard's handler gets it, sent.
void controlCenterSwipe(SpringBoard& sb);
void setControlCenter(SpringBoard& sb, bool shown);

}  // namespace sim
