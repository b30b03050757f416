#include "springboard/quickunlock/passcode_free.h"

#include "springboard/gestures/recogniser.h"
#include "springboard/host_classes.h"
#include "springboard/settings/settings_file.h"
#include "springboard/startup/slots.h"
#include "springboard/variant_rules.h"

namespace tactora::TACTORA_NS {

id userAgent() {
  return ios::msgSend<id()>(hostClass(&HostClasses::userAgent, "SBUserAgent"),
                            "sharedUserAgent"_sel);
}

bool passcodeFreeUnlockApplies() {
  if (!uiLocked()) return false;
  if (ios::msgSend<bool()>(userAgent(), "deviceIsPasscodeLocked"_sel)) return false;
  return currentSwitchOn("passcode_unlock");
}

void handleNoPasscodeUnlock(id self, SEL, int64_t code) {
  GestureState& g = gestureState();
  if (code == 1) {
    if (touchUsedUpOnDarkScreen()) return;
    g.beginTouch();
    // A second finger-down before any lift replaces the pending unlock rather than adding a
    // second one: the sensor always reports a lift in between, so two pending unlocks would
    // only ever mean a lost event.
    sendClearTimer(self, g.unlockTimer());
    g.holdUnlockTimer(scheduleTimer(kUnlockDelay_s, self, "unlockDeviceFired:"_sel));
  } else if (code == 0) {
    sendClearTimer(self, g.unlockTimer());
    g.cancelTouch();
  }
}

void unlockDeviceFired(id, SEL, id) {
  gestureState().useUpTouch();
  ios::msgSend<bool(id)>(lockScreenManager(), "attemptUnlockWithPasscode:"_sel, nil);
}

bool tryNoPasscodeUnlock(id self, SEL, int64_t code) {
  if (!passcodeFreeUnlockApplies()) return false;
  ios::msgSend<void(int64_t)>(self, "handleNoPasscodeUnlock:"_sel, code);
  return true;
}

void lockScreenDidAuthenticate(id self, SEL cmd, id monitor) {
  gestureState().unlockReported();
  slots<MonitorSlots>().lockScreenDidAuthenticate(self, cmd, monitor);
}

}  // namespace tactora::TACTORA_NS
