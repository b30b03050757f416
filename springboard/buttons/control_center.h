// The control-center hook: a swipe that opens the control center starts at the bottom edge,
// close to the sensor, so sensor taps are vetoed for a short while after the swipe begins. The
// swipe's start is -[SBControlCenterSwipeGestureRecognizer touchesBegan:] on iOS 8 and
// -[SBControlCenterController _showControlCenterGestureBeganWithGestureRecognizer:] on iOS 9;
// both are replaced by the same body.
#pragma once

#include <cstdint>

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

inline constexpr int64_t kControlCenterVeto_ns = 220000000;

void controlCenterSwipeBegan(id self, SEL cmd, id argument);
// The block run when the veto ends.
void endControlCenterVeto(id captured);

}  // namespace tactora::TACTORA_NS
