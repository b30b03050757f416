#include "springboard/gestures/gesture_state.h"

namespace tactora::TACTORA_NS {

void GestureState::countTap() {
  check();
  ++tapCount_;
  // A second counted lift is dispatched at once, so a third never finds the count at two.
  IOS_CHECK(tapCount_ == 1 || tapCount_ == 2);
}

void GestureState::holdTimerIn(Held& slot, id timer) {
  IOS_CHECK(!timer || isTimer(timer));
  slot.set(timer);
}

void GestureState::check() const {
  IOS_CHECK(tapCount_ >= 0 && tapCount_ <= 2);
  IOS_CHECK(!holdTimer_ || isTimer(holdTimer_));
  IOS_CHECK(!tapTimer_ || isTimer(tapTimer_));
  IOS_CHECK(!unlockTimer_ || isTimer(unlockTimer_));
}

}  // namespace tactora::TACTORA_NS
