#include "springboard/quickunlock/passcode_free.h"

#include "host/message.h"
#include "springboard/gestures/recogniser.h"
#include "springboard/quickunlock/monitor_hooks.h"
#include "springboard/settings/settings_file.h"

namespace tactora::TACTORA_NS {

namespace {
Id userAgent(PluginState& s) {
  return host::send<Id()>(cachedClass(s.userAgentClass, "SBUserAgent"),
                          host::sel("sharedUserAgent"));
}
}  // namespace

bool passcodeFreeUnlockApplies(PluginState& s) {
  if (!uiLocked(s)) return false;
  if (host::send<bool()>(userAgent(s), host::sel("deviceIsPasscodeLocked"))) return false;
  return currentSwitchOn(s, "passcode_unlock");
}

void handleNoPasscodeUnlock(PluginState& s, Id self, Sel, int64_t code) {
  if (code == 1) {
    if constexpr (kIOS9) {
      if (!s.quickUnlockOrWake && !host::send<bool()>(userAgent(s), host::sel("isScreenOn"))) {
        // A dark screen without quick unlock: the touch unlocks nothing and is used up.
        s.touchActive = false;
        s.holdFired = true;
        Id m = sharedMonitor(s);
        host::send<void()>(m, host::sel("_stopFingerDetection"));
        host::send<void()>(m, host::sel("_startFingerDetection"));
        return;
      }
    }
    s.touchActive = true;
    // A second finger-down before any lift replaces the pending unlock rather than adding a
    // second one: the sensor always reports a lift in between, so two pending unlocks would
    // only ever mean a lost event.
    sendClearTimer(self, s.unlockTimer);
    if (s.unlockTimer) s.unlockTimer->release();
    s.unlockTimer = scheduleTimer(s, kUnlockDelay_s, self, "unlockDeviceFired:");
  } else if (code == 0) {
    sendClearTimer(self, s.unlockTimer);
    s.touchActive = false;
  }
}

void unlockDeviceFired(PluginState& s, Id, Sel, Id) {
  s.holdFired = true;
  s.touchActive = false;
  Id manager = host::send<Id()>(cachedClass(s.lockScreenManagerClass, "SBLockScreenManager"),
                                host::sel("sharedInstance"));
  host::send<bool(Id)>(manager, host::sel("attemptUnlockWithPasscode:"), nullptr);
}

bool tryNoPasscodeUnlock(PluginState& s, Id self, Sel, int64_t code) {
  if (!passcodeFreeUnlockApplies(s)) return false;
  host::send<void(int64_t)>(self, host::sel("handleNoPasscodeUnlock:"), code);
  return true;
}

void lockScreenDidAuthenticate(PluginState& s, Id self, Sel cmd, Id monitor) {
  s.unlockPending = false;
  s.lockScreenDidAuthenticate(self, cmd, monitor);
}

}  // namespace tactora::TACTORA_NS
