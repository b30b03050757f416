// The quick unlock's state: the trigger the plug-in registers while SpringBoard has none, the
// iOS 8 controller, the window opened when the screen goes dark (a power assertion and the timer
// that ends it) and the flags a message and the quick wake raise.
#pragma once

#include <ios/image.h>
#include <ios/iokit.h>

#include <cstdint>

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

class QuickUnlockState {
 public:
  Held fallbackTrigger;        // our trigger, registered while SpringBoard has none
  Held quickUnlockController;  // iOS 8 only; made with each monitor, then kept
  bool incomingMessageFlag = false;
  // SpringBoard is handling a message: a screen lit now is lit by the message, not by the user.
  bool messageInHand = false;
  bool quickWakeArmed = false;  // used by the iOS 9 variant only

  ios::IOPMAssertionID powerAssertionID() const { return powerAssertionID_; }
  bool windowOpen() const { return powerAssertionID_ != 0; }
  id sleepTimer() const { return sleepTimer_; }
  // Takes the power assertion, then holds the timer that sends sleepQuickUnlockFired: to the
  // monitor after `length_s`.
  void openWindow(id monitor, double length_s);
  // Ends the window's timer, if any: invalidated and no longer held.
  void dropSleepTimer();
  // Gives the assertion back, if held.
  void releaseAssertion();

  // The state is whole: an assertion is held only with the timer that ends it, and that timer
  // is a timer object.
  void check() const;

 private:
  ios::IOPMAssertionID powerAssertionID_ = 0;
  Held sleepTimer_;  // closes the window; kept after it fired

  friend struct QuickUnlockStateAccess;  // tests plant broken states through it
};

inline QuickUnlockState& quickUnlockState() { return ios::imageStatic<QuickUnlockState>(); }

}  // namespace tactora::TACTORA_NS
