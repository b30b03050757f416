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
  // The current touch may still count as a tap.
  bool touchActive() const { return touchActive_; }
  // The current touch was used up by a hold or an unlock: its lift counts no tap.
  bool holdFired() const { return holdFired_; }
  // The user interface was locked at the last finger-down or lift.
  bool lockedAtTouch() const { return lockedAtTouch_; }
  // The current touch woke the screen and starts no gesture.
  bool wokeBySensor() const { return wokeBySensor_; }
  // iOS 8: a touch began on a locked interface, or the sensor woke the screen, and no match was
  // reported since.
  bool unlockPending() const { return unlockPending_; }

  // What the recogniser and the intake do to the touch in progress.
  // A finger-down the recogniser takes: whether it may count as a tap (the variant's rule); no
  // hold has used it up yet.
  void touchDown(bool mayCountAsTap) {
    touchActive_ = mayCountAsTap;
    holdFired_ = false;
  }
  // The touch is over (its lift): nothing of it is left.
  void endTouch() {
    touchActive_ = false;
    holdFired_ = false;
    lockedAtTouch_ = false;
  }
  // The event went to SpringBoard with the feature off: the touch is neither locked nor used up
  // any more, and whether it may count as a tap is left as it was.
  void clearTouchMarks() {
    lockedAtTouch_ = false;
    holdFired_ = false;
  }
  // A hold fired on the touch: its lift counts no tap.
  void holdTouch() { holdFired_ = true; }
  // The lock state the intake read at a finger-down or lift.
  void noteLockState(bool locked) { lockedAtTouch_ = locked; }
  // iOS 8: the touch began on a locked interface or after the sensor woke the screen.
  void expectUnlock() { unlockPending_ = true; }

  // What other subsystems do to the touch in progress.
  // A touch that the passcode-free unlock takes over begins.
  void beginTouch() { touchActive_ = true; }
  // It may count no tap (a physical home press, a lock button press, a lift of an unlock touch).
  void cancelTouch() { touchActive_ = false; }
  // It was used up (an unlock, a dark-screen touch): its lift counts no tap either.
  void useUpTouch() {
    touchActive_ = false;
    holdFired_ = true;
  }
  // It woke the screen from the lock screen's dark state and starts no gesture; an unlock is due.
  void wakeBySensorTouch() {
    unlockPending_ = true;
    wokeBySensor_ = true;
    touchActive_ = false;
  }
  // iOS 9: it wakes the screen through the quick wake; the wake's lock button press sees it as
  // the waking touch, which ends (endWakingTouch) as soon as the press is made.
  void quickWakeTouch() {
    wokeBySensor_ = true;
    touchActive_ = false;
  }
  // The waking touch ends at its lift, whichever path the lift takes (the recogniser, the
  // passcode-free unlock or the intake's off path): left set, the flag would swallow the next
  // touch-down and every screenshot until then.
  void endWakingTouch() { wokeBySensor_ = false; }
  // A fingerprint match was reported: no unlock is pending any more.
  void unlockReported() { unlockPending_ = false; }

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
  static void holdTimerIn(Held& slot, id timer);

  bool touchActive_ = false;
  bool holdFired_ = false;
  bool lockedAtTouch_ = false;
  bool wokeBySensor_ = false;
  bool unlockPending_ = false;  // used by the iOS 8 variant only
  int64_t tapCount_ = 0;
  Held holdTimer_;
  Held tapTimer_;
  Held unlockTimer_;

  friend struct GestureStateAccess;  // tests plant broken states through it
};

inline GestureState& gestureState() { return ios::imageStatic<GestureState>(); }

}  // namespace tactora::TACTORA_NS
