// The iOS 9 SpringBoard's side of each difference between the variants.
#include "springboard/variant_rules.h"

#include <ios/notify.h>
#include <ios/system.h>

#include <cstring>

#include "plugin_common/names.h"
#include "springboard/gestures/gesture_state.h"
#include "springboard/haptics/vibration.h"
#include "springboard/quickunlock/monitor_hooks.h"
#include "springboard/quickunlock/passcode_free.h"
#include "springboard/quickunlock/quick_unlock_state.h"
#include "springboard/settings/settings_state.h"

namespace tactora::TACTORA_NS {

namespace {
constexpr long kSource = 1;
}  // namespace

const char* triggerClassName() { return "SBReachabilityTrigger"; }

bool touchActiveAtTouchDown(bool lockedAtTouch, bool controlCenterGesture, bool wasActive) {
  if (lockedAtTouch) return false;
  return controlCenterGesture ? wasActive : true;
}

void deliverLockButtonEvent(id app, id event, bool down) {
  ios::msgSend<void(id, long)>(
      app, down ? "_lockButtonDown:fromSource:"_sel : "_lockButtonUp:fromSource:"_sel, event,
      kSource);
}

bool lockPressClearsTouchLater() { return true; }

// The iOS 9 plug-in makes no controller: its intake wakes the screen itself.
void monitorMade() {}

void armQuickWake(id) { quickUnlockState().quickWakeArmed = true; }

bool touchUsedUpOnDarkScreen() {
  if (runtimeSettings().quickUnlockOrWake || ios::msgSend<bool()>(userAgent(), "isScreenOn"_sel))
    return false;
  // A dark screen without quick unlock: the touch unlocks nothing and is used up.
  gestureState().useUpTouch();
  id m = sharedMonitor();
  ios::msgSend<void()>(m, "_stopFingerDetection"_sel);
  ios::msgSend<void()>(m, "_startFingerDetection"_sel);
  return true;
}

void screenLitForUser(id) {}

void screenWillLight() { quickUnlockState().quickWakeArmed = false; }

// Goes through the replaced method: detection stays on while a finger rests.
void quickWindowExpired(id monitor) { ios::msgSend<void()>(monitor, "_stopFingerDetection"_sel); }

// The iOS 9 SpringBoard does not drive the vibrator: the media server plug-in plays it.
void playDirectVibration() {
  ios::utsname info;
  ios::uname(&info);
  const bool is6s =
      std::strcmp(info.machine, "iPhone8,1") == 0 || std::strcmp(info.machine, "iPhone8,2") == 0;
  ios::notify_post(is6s ? common::kVibrate6sNotification : common::kVibrateNot6sNotification);
}

}  // namespace tactora::TACTORA_NS
