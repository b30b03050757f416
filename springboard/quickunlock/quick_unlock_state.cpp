/*
 * Opens and closes the quick-unlock window: a power assertion held together with the timer that
 * sends sleepQuickUnlockFired: to the monitor.
 */
#include "springboard/quickunlock/quick_unlock_state.h"

#include "springboard/gestures/recogniser.h"
#include "springboard/quickunlock/quick_window.h"

namespace tactora::TACTORA_NS {

void QuickUnlockState::openWindow(id monitor, double length_s) {
  // Checking before the assertion is taken catches an assertion already held without its timer.
  check();
  ios::IOPMAssertionCreateWithDescription(
      ios::NSSTR(kAssertionType), ios::NSSTR(kAssertionName), ios::NSSTR(kAssertionDetails),
      ios::NSSTR(kAssertionReason), nil, 0.0, nil, &powerAssertionID_);
  id timer = scheduleTimer(length_s, monitor, "sleepQuickUnlockFired:"_sel);
  IOS_CHECK(!timer || isTimer(timer));
  sleepTimer_.set(timer);
}

void QuickUnlockState::dropSleepTimer() {
  if (!sleepTimer_) return;
  ios::msgSend<void()>(sleepTimer_.get(), "invalidate"_sel);
  sleepTimer_.clear();
}

void QuickUnlockState::releaseAssertion() {
  check();
  // Zero stands for no assertion, so a repeated call returns without releasing twice.
  if (powerAssertionID_ == 0) return;
  ios::IOPMAssertionRelease(powerAssertionID_);
  powerAssertionID_ = 0;
}

void QuickUnlockState::check() const {
  IOS_CHECK(powerAssertionID_ == 0 || sleepTimer_);
  IOS_CHECK(!sleepTimer_ || isTimer(sleepTimer_));
}

}  // namespace tactora::TACTORA_NS
