/*
 * Implements reachability: a manager that holds whether it is enabled and active, and a trigger
 * that observes the biometric monitor for two finger-down events close together. startReachability
 * enables the manager when the screen is large enough and, if configured, registers the trigger. A
 * first finger-down marks the trigger touched and schedules an NSTimer that clears the mark after
 * kReachabilityTouchWindowSeconds. A second one before that cancels the timer and sends
 * _handleReachabilityActivated to the shared manager, which toggles reachability on a lit,
 * unlocked screen.
 */
#include "sim/springboard/reachability.h"

#include <algorithm>
#include <memory>

#include "sim/springboard/biometric_monitor.h"

namespace sim {

using host::Id;
using host::Sel;
using host::sel;
using host::send;

namespace {

// Instance storage for the trigger classes, made by their factory; releaseHeld drops the retained
// timer.
class TriggerObject : public host::Object {
 public:
  using Object::Object;
  bool touched = false;  // a first touch waits for its second
  Id timer = nullptr;    // the NSTimer that forgets it, retained while held

  // Retains the new timer before releasing the old one, so handing in the same timer again does
  // not free it in between; null just releases.
  void holdTimer(Id t) {
    if (t) t->retain();
    Id old = timer;
    timer = t;
    if (old) old->release();
  }
  void releaseHeld() override { holdTimer(nullptr); }
};

const char* triggerClassName(const SpringBoard& sb) {
  return sb.ios9 ? "SBReachabilityTrigger" : "SBReachabilityTapTrigger";
}

void handleEvent(SpringBoard& sb, Id self, int64_t code) {
  auto* t = dynamic_cast<TriggerObject*>(self);
  // Only finger-down counts; up and held events, or a receiver without trigger state, are recorded
  // and ignored.
  if (!t || code != kFingerDown) {
    sb.record("reachabilityTrigger", {{"code", code}, {"action", "ignored"}});
    return;
  }
  if (t->touched) {
    sb.record("reachabilityTrigger", {{"code", code}, {"action", "activate"}});
    t->touched = false;
    // The pending expiry must not fire later and clear a fresh touch, so it is invalidated and
    // then no longer retained.
    send<void()>(t->timer, host::sels::invalidate());
    t->holdTimer(nullptr);
    Id manager = send<Id()>(sb.cls("SBReachabilityManager"), sel("sharedInstance"));
    send<void()>(manager, sel("_handleReachabilityActivated"));
    return;
  }
  sb.record("reachabilityTrigger", {{"code", code}, {"action", "firstTouch"}});
  t->touched = true;
  // A non-repeating timer aimed at self: e.g. a second finger-down 0.2 s after the first
  // activates, while one at 0.4 s finds touched already cleared and starts over as a first touch.
  t->holdTimer(send<Id(double, Id, Sel, Id, bool)>(sb.cls("NSTimer"), host::sels::scheduledTimer(),
                                                   kReachabilityTouchWindowSeconds, self,
                                                   sel("_expirationTimerFired:"), nullptr, false));
}

void activated(SpringBoard& sb) {
  if (!sb.reachabilityEnabled) {
    sb.record("reachabilityIgnored", {{"reason", "disabled"}});
  } else if (!sb.screenOn || sb.uiLocked) {
    // The lock screen has no reachability.
    sb.record("reachabilityIgnored", {{"reason", "locked"}});
  } else {
    // Each activation toggles, so a double touch while active turns reachability off.
    setReachabilityActive(sb, !sb.reachabilityActive);
  }
}

}  // namespace

void defineReachabilityClasses(SpringBoard& sb) {
  host::Runtime& rt = sb.proc.runtime();
  host::Class* object = rt.getClass("NSObject");

  host::Class* m = rt.defineClass("SBReachabilityManager", object);
  host::defineMethod<bool()>(m->isa(), "reachabilitySupported", [&sb](Id, Sel) {
    const auto& info = sb.world.info();
    // Uses the longer side in points: e.g. 375 by 667 qualifies, 320 by 568 does not.
    return std::max(info.screenWidth, info.screenHeight) >= kReachabilityMinScreenPoints;
  });
  host::defineMethod<Id()>(m->isa(), "sharedInstance", [&sb](Id, Sel) {
    if (!sb.reachabilityManager) sb.reachabilityManager = sb.create("SBReachabilityManager");
    return sb.reachabilityManager;
  });
  host::defineMethod<void(bool)>(
      m, "setReachabilityEnabled:",
      [&sb](Id, Sel, bool enabled) {
        if (sb.reachabilityEnabled == enabled) return;
        sb.reachabilityEnabled = enabled;
        sb.record("reachabilityEnabled", {{"enabled", enabled}});
        // Disabling also ends an active reachability session.
        if (!enabled) setReachabilityActive(sb, false);
      },
      true);
  host::defineMethod<bool()>(m, "reachabilityModeActive",
                             [&sb](Id, Sel) { return sb.reachabilityActive; });
  host::defineMethod<void()>(
      m, "_handleReachabilityActivated", [&sb](Id, Sel) { activated(sb); }, true);

  host::Class* t = rt.defineClass(triggerClassName(sb), object);
  t->setFactory([](host::Class* k) { return std::make_unique<TriggerObject>(k); });
  host::defineMethod<void(Id, int64_t)>(
      t, "biometricEventMonitor:handleBiometricEvent:", [&sb](Id self, Sel, Id, int64_t code) {
        handleEvent(sb, self, code);
      });
  host::defineMethod<void(Id)>(t, "_expirationTimerFired:", [&sb](Id self, Sel, Id) {
    if (auto* trigger = dynamic_cast<TriggerObject*>(self)) {
      trigger->touched = false;
      trigger->holdTimer(nullptr);
    }
    sb.record("reachabilityTrigger", {{"action", "expired"}});
  });
}

void startReachability(SpringBoard& sb) {
  host::Class* m = sb.cls("SBReachabilityManager");
  const bool supported = send<bool()>(m, sel("reachabilitySupported"));
  Id manager = send<Id()>(m, sel("sharedInstance"));
  send<void(bool)>(manager, sel("setReachabilityEnabled:"), supported);
  if (!sb.config.springBoardTrigger) return;
  sb.trigger = sb.create(triggerClassName(sb));
  send<void(Id)>(biometricMonitor(sb), sel("addObserver:"), sb.trigger);
}

void setReachabilityActive(SpringBoard& sb, bool active) {
  if (sb.reachabilityActive == active) return;
  sb.reachabilityActive = active;
  sb.record("reachability", {{"active", active}});
}

}  // namespace sim
