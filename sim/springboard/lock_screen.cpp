#include "sim/springboard/lock_screen.h"

#include "sim/springboard/biometric_monitor.h"
#include "sim/springboard/springboard.h"

namespace sim {

using host::Id;
using host::Sel;
using host::sel;
using host::send;

void defineLockScreenClasses(SpringBoard& sb) {
  host::Runtime& rt = sb.proc.runtime();
  host::Class* object = rt.getClass("NSObject");

  host::Class* manager = rt.defineClass("SBLockScreenManager", object);
  host::defineMethod<Id()>(manager->isa(), "sharedInstance", [&sb](Id, Sel) {
    if (!sb.lockScreenManager) sb.lockScreenManager = sb.create("SBLockScreenManager");
    return sb.lockScreenManager;
  });
  host::defineMethod<bool()>(manager, "isUILocked", [&sb](Id, Sel) { return sb.uiLocked; });
  // No passcode is known to anyone but the simulated user, so an attempt unlocks only a device
  // without passcode lock, whatever it is handed.
  host::defineMethod<bool(Id)>(
      manager, "attemptUnlockWithPasscode:",
      [&sb](Id, Sel, Id passcode) {
        if (!sb.uiLocked) return false;
        if (sb.config.passcodeLocked) {
          sb.record("unlockRefused", {{"passcode", passcode != nullptr}});
          return false;
        }
        unlockUI(sb, "attemptUnlock");
        return true;
      },
      true);

  host::Class* agent = rt.defineClass("SBUserAgent", object);
  host::defineMethod<Id()>(agent->isa(), "sharedUserAgent", [&sb](Id, Sel) {
    if (!sb.userAgent) sb.userAgent = sb.create("SBUserAgent");
    return sb.userAgent;
  });
  // As on a phone: locked now and needing the passcode to open, not merely having one set.
  host::defineMethod<bool()>(agent, "deviceIsPasscodeLocked",
                             [&sb](Id, Sel) { return sb.config.passcodeLocked && sb.uiLocked; });
  host::defineMethod<bool()>(agent, "isScreenOn", [&sb](Id, Sel) { return sb.screenOn; });

  if (!sb.ios9) {
    host::Class* vc = rt.defineClass("SBLockScreenViewController", object);
    host::defineMethod<void(Id)>(vc, "biometricEventMonitorDidAuthenticate:", [&sb](Id, Sel, Id) {
      unlockUI(sb, "fingerprint");
    });
  }
}

void lightScreen(SpringBoard& sb, const std::string& reason) {
  if (sb.screenOn) return;
  sb.cancel(sb.dimTimer);
  Id monitor = biometricMonitor(sb);
  // The monitor hears of it before the display lights, so that it can get the sensor ready.
  send<void()>(monitor, sel("noteScreenWillTurnOn"));
  sb.screenOn = true;
  setScreenIsOff(sb, false);
  sb.record("screenOn", {{"reason", reason}, {"locked", sb.uiLocked}});
  if (sb.uiLocked && sb.ios9) {
    send<void(bool)>(monitor, sel("setLockScreenTopmost:"), true);
  }
  send<void()>(monitor, sel("_startFingerDetection"));
  if (sb.uiLocked && sb.config.passcodeLocked) send<void()>(monitor, sel("_startMatching"));
}

void darkenScreen(SpringBoard& sb, const std::string& reason) {
  if (!sb.screenOn) return;
  sb.cancel(sb.dimTimer);
  // A home press still waiting for its double-tap window is dropped: acting on it now would
  // wake the screen that was just put to sleep.
  sb.cancel(sb.menuTimer);
  sb.screenOn = false;
  setScreenIsOff(sb, true);
  sb.record("screenOff", {{"reason", reason}});
  if (!sb.uiLocked) {
    sb.uiLocked = true;
    sb.record("locked");
  }
  // Whatever was shown over the screen goes with it.
  hideOverlays(sb);
  Id monitor = biometricMonitor(sb);
  send<void()>(monitor, sel("noteScreenDidTurnOff"));
  send<void()>(monitor, sel("_stopMatching"));
  send<void()>(monitor, sel("_stopFingerDetection"));
}

void unlockUI(SpringBoard& sb, const std::string& by) {
  if (!sb.uiLocked) return;
  sb.cancel(sb.dimTimer);
  sb.uiLocked = false;
  sb.record("unlocked", {{"by", by}});
  Id monitor = biometricMonitor(sb);
  if (sb.ios9) send<void(bool)>(monitor, sel("setLockScreenTopmost:"), false);
  if (sb.matching) send<void()>(monitor, sel("_stopMatching"));
}

void noteUserActivity(SpringBoard& sb) { sb.cancel(sb.dimTimer); }

}  // namespace sim
