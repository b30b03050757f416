#include "sim/springboard/biometric_monitor.h"

#include <vector>

#include "sim/springboard/lock_screen.h"

namespace sim {

using host::Id;
using host::Sel;
using host::sel;
using host::send;

namespace {

void setDetection(SpringBoard& sb, bool on) {
  if (sb.fingerDetection == on) return;
  sb.fingerDetection = on;
  sb.record("fingerDetection", {{"on", on}});
}

void setMatching(SpringBoard& sb, bool on) {
  if (sb.matching == on) return;
  sb.matching = on;
  sb.record("matching", {{"on", on}});
}

// The monitor's own object, or null when something else stands in its place.
Id ownMonitor(SpringBoard& sb) {
  Id m = sb.monitor;
  return m && m->isa()->isSubclassOf(sb.cls("SBUIBiometricEventMonitor")) ? m : nullptr;
}

}  // namespace

void defineBiometricMonitor(SpringBoard& sb) {
  host::Runtime& rt = sb.proc.runtime();
  host::Class* c = rt.defineClass("SBUIBiometricEventMonitor", rt.getClass("NSObject"));
  // Declared as SpringBoard most likely declares them: `NSHashTable* _observers; BOOL
  // _screenIsOff;` (BOOL is bool on arm64).
  sb.observersIvar = c->addObjectIvar("_observers", "NSHashTable");
  sb.screenIsOffIvar = c->addIvar<bool>("_screenIsOff");

  host::defineMethod<Id()>(c->isa(), "sharedInstance", [&sb](Id, Sel) {
    if (!sb.monitor) sb.monitor = sb.create("SBUIBiometricEventMonitor");
    return sb.monitor;
  });
  host::defineMethod<Id()>(c, "init", [&sb](Id self, Sel) {
    host::ivarRef<Id>(self, sb.observersIvar) = sb.create("NSHashTable");
    return self;
  });
  host::defineMethod<void(Id)>(
      c, "addObserver:",
      [&sb](Id self, Sel, Id observer) {
        send<void(Id)>(host::ivarRef<Id>(self, sb.observersIvar), sel("addObject:"), observer);
      },
      true);
  host::defineMethod<void(Id)>(
      c, "removeObserver:",
      [&sb](Id self, Sel, Id observer) {
        send<void(Id)>(host::ivarRef<Id>(self, sb.observersIvar), sel("removeObject:"), observer);
      },
      true);
  host::defineMethod<void()>(
      c, "_startFingerDetection", [&sb](Id, Sel) { setDetection(sb, true); }, true);
  host::defineMethod<void()>(
      c, "_stopFingerDetection", [&sb](Id, Sel) { setDetection(sb, false); }, true);
  host::defineMethod<void()>(
      c, "_startMatching", [&sb](Id, Sel) { setMatching(sb, true); }, true);
  host::defineMethod<void()>(
      c, "_stopMatching", [&sb](Id, Sel) { setMatching(sb, false); }, true);
  host::defineMethod<bool()>(c, "isMatchingEnabled", [&sb](Id, Sel) { return sb.matching; });
  // SpringBoard keeps _screenIsOff itself; these tell the monitor, whose own bodies have nothing
  // more to do in the simulation. Plug-ins replace them to follow the screen.
  host::defineMethod<void()>(c, "noteScreenDidTurnOff", [](Id, Sel) {});
  host::defineMethod<void()>(c, "noteScreenWillTurnOn", [](Id, Sel) {});
  if (sb.ios9) {
    host::defineMethod<void(bool)>(c, "setLockScreenTopmost:", [&sb](Id, Sel, bool topmost) {
      sb.lockScreenTopmost = topmost;
    });
  }
}

Id biometricMonitor(SpringBoard& sb) {
  return send<Id()>(sb.cls("SBUIBiometricEventMonitor"), sel("sharedInstance"));
}

void setScreenIsOff(SpringBoard& sb, bool off) {
  if (Id m = ownMonitor(sb)) host::ivarRef<bool>(m, sb.screenIsOffIvar) = off;
}

void sensorEvent(SpringBoard& sb, int64_t code) {
  if (code == kFingerDown) sb.fingerOnSensor = true;
  if (code == kFingerUp) sb.fingerOnSensor = false;
  if (!sb.fingerDetection && !sb.matching) {
    sb.record("sensorIgnored", {{"code", code}});
    return;
  }
  sb.record("sensorEvent", {{"code", code}});
  Id monitor = ownMonitor(sb);
  if (!monitor) return;
  // Observers added or removed by an observer while the event is delivered take effect from the
  // next event: the list is copied first.
  Id all = send<Id()>(host::ivarRef<Id>(monitor, sb.observersIvar), sel("allObjects"));
  const auto count = send<uint64_t()>(all, sel("count"));
  std::vector<Id> observers;
  for (uint64_t i = 0; i < count; ++i)
    observers.push_back(send<Id(uint64_t)>(all, sel("objectAtIndex:"), i));
  const Sel handle = sel("biometricEventMonitor:handleBiometricEvent:");
  for (Id observer : observers) {
    // The observer protocol's method is optional.
    if (!send<bool(Sel)>(observer, host::sels::respondsToSelector(), handle)) continue;
    send<void(Id, int64_t)>(observer, handle, monitor, code);
  }
}

void fingerprintMatch(SpringBoard& sb) {
  if (!sb.matching) {
    sb.record("matchIgnored");
    return;
  }
  // A match is of a finger on the sensor; one that was not there yet has just been placed.
  if (!sb.fingerOnSensor) sensorEvent(sb, kFingerDown);
  // An observer may have stopped matching when the finger came down.
  if (!sb.matching) {
    sb.record("matchIgnored");
    return;
  }
  sb.record("fingerprintMatched");
  if (sb.ios9) {
    unlockUI(sb, "fingerprint");
  } else {
    send<void(Id)>(sb.lockScreenViewController, sel("biometricEventMonitorDidAuthenticate:"),
                   biometricMonitor(sb));
  }
}

}  // namespace sim
