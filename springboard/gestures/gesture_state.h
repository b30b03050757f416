// The recogniser's state: the touch in progress, the taps counted so far and the timers that end
// a hold, a tap window and a pending passcode-free unlock. Other subsystems change it through the
// named operations, which keep its invariants.
#pragma once

#include <ios/image.h>

#include <cstdint>

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

class GestureState {
 public:
  bool touchActive = false;
  bool holdFired = false;
  bool lockedAtTouch = false;
  bool wokeBySensor = false;
  bool unlockPending = false;  // used by the iOS 8 variant only

  // What other subsystems do to the touch in progress.
  // A touch that the passcode-free unlock takes over begins.
  void beginTouch() { touchActive = true; }
  // It may count no tap (a physical home press, a lock button press, a lift of an unlock touch).
  void cancelTouch() { touchActive = false; }
  // It was used up (an unlock, a dark-screen touch): its lift counts no tap either.
  void useUpTouch() {
    touchActive = false;
    holdFired = true;
  }
  // It woke the screen from the lock screen's dark state and starts no gesture; an unlock is due.
  void wakeBySensorTouch() {
    unlockPending = true;
    wokeBySensor = true;
    touchActive = false;
  }
  // The waking touch ends at its lift, whichever path the lift takes (the recogniser, the
  // passcode-free unlock or the intake's off path): left set, the flag would swallow the next
  // touch-down and every screenshot until then.
  void endWakingTouch() { wokeBySensor = false; }
  // A fingerprint match was reported: no unlock is pending any more.
  void unlockReported() { unlockPending = false; }

  int64_t tapCount() const { return tapCount_; }
  // A lift that counts: the first or the second tap of a double tap.
  void countTap();
  void resetTaps() { tapCount_ = 0; }

  id holdTimer() const { return holdTimer_; }
  id tapTimer() const { return tapTimer_; }
  id unlockTimer() const { return unlockTimer_; }
  // Only the most recent timer of each kind is held; the one it replaces is released.
  void holdHoldTimer(id timer) { holdTimerIn(holdTimer_, timer); }
  void holdTapTimer(id timer) { holdTimerIn(tapTimer_, timer); }
  void holdUnlockTimer(id timer) { holdTimerIn(unlockTimer_, timer); }

  // The state is whole: tapCount in 0..2 and every held timer a timer object.
  void check() const;

 private:
  static void holdTimerIn(id& slot, id timer);

  int64_t tapCount_ = 0;
  id holdTimer_ = nil;
  id tapTimer_ = nil;
  id unlockTimer_ = nil;

  friend struct GestureStateAccess;  // tests plant broken states through it
};

inline GestureState& gestureState() { return ios::imageStatic<GestureState>(); }

}  // namespace tactora::TACTORA_NS
