#include "springboard/quickunlock/monitor_hooks.h"

#include <ios/encoding.h>
#include <ios/foundation.h>

#include "springboard/gestures/gesture_state.h"
#include "springboard/host_classes.h"
#include "springboard/later.h"
#include "springboard/quickunlock/passcode_free.h"
#include "springboard/quickunlock/quick_unlock_state.h"
#include "springboard/settings/settings_file.h"
#include "springboard/settings/settings_state.h"
#include "springboard/startup/slots.h"
#include "springboard/variant_rules.h"

namespace tactora::TACTORA_NS {

namespace {

Class triggerClass() { return hostClass(&HostClasses::trigger, triggerClassName()); }

bool isTrigger(id object) {
  return ios::msgSend<bool(Class)>(object, "isKindOfClass:"_sel, triggerClass());
}

// Whether one of the monitor's registered observers is a trigger. A monitor without
// `_observers` reads as having none, as a message to nothing answers nothing.
bool hasTriggerObserver(id monitor) {
  ios::Ivar ivar = ios::class_getInstanceVariable(ios::object_getClass(monitor), "_observers");
  id table = ivar ? ios::ivarRef<id>(monitor, ivar) : nil;
  id all = ios::msgSend<id()>(table, "allObjects"_sel);
  const auto count = ios::msgSend<unsigned long()>(all, "count"_sel);
  for (unsigned long i = 0; i < count; ++i)
    if (isTrigger(ios::msgSend<id(unsigned long)>(all, "objectAtIndex:"_sel, i))) return true;
  return false;
}

// [[SBUserAgent sharedUserAgent] deviceIsPasscodeLocked].
bool passcodeLocked() { return ios::msgSend<bool()>(userAgent(), "deviceIsPasscodeLocked"_sel); }

bool gatekeldInstalled() {
  id manager = ios::msgSend<id()>(hostClass(&HostClasses::fileManager, "NSFileManager"),
                                  "defaultManager"_sel);
  return ios::msgSend<bool(id)>(manager, "fileExistsAtPath:"_sel, ios::NSSTR(kGatekeldPath));
}

void startFingerDetection(id monitor) {
  ios::msgSend<void()>(monitor, "_startFingerDetection"_sel);
}

}  // namespace

bool quickGate() { return runtimeSettings().quickUnlockOrWake && featureOn(); }

id sharedMonitor() {
  return ios::msgSend<id()>(hostClass(&HostClasses::monitor, "SBUIBiometricEventMonitor"),
                            "sharedInstance"_sel);
}

bool monitorScreenIsOff(id monitor) {
  if (!monitor) return false;
  ios::Ivar ivar = ios::class_getInstanceVariable(ios::object_getClass(monitor), "_screenIsOff");
  return ivar && ios::ivarRef<bool>(monitor, ivar);
}

id monitorInit(id self, SEL cmd) {
  id monitor = slots<MonitorSlots>().monitorInit(self, cmd);
  if (!monitor) return nil;
  monitorMade();
  if (hasTriggerObserver(monitor)) return monitor;
  // No trigger yet: ours keeps the sensor events flowing to the gesture engine until SpringBoard
  // registers one of its own.
  id trigger = newObject(triggerClass());
  if (!trigger) return monitor;
  quickUnlockState().fallbackTrigger.adopt(trigger);
  ios::msgSend<void(id)>(monitor, "addObserver:"_sel, trigger);
  return monitor;
}

void monitorAddObserver(id self, SEL cmd, id observer) {
  QuickUnlockState& q = quickUnlockState();
  if (q.fallbackTrigger && observer != q.fallbackTrigger && isTrigger(observer)) {
    // SpringBoard's own trigger takes over: two triggers would each see every touch.
    ios::msgSend<void(id)>(self, "removeObserver:"_sel, q.fallbackTrigger);
    q.fallbackTrigger.clear();
  }
  slots<MonitorSlots>().monitorAddObserver(self, cmd, observer);
}

void stopFingerDetection(id self, SEL cmd) {
  // A finger resting on the sensor may still become a quick unlock: keep listening to it.
  if (quickGate() && gestureState().touchActive()) return;
  slots<MonitorSlots>().stopFingerDetection(self, cmd);
}

void stopMatching(id self, SEL cmd) {
  slots<MonitorSlots>().stopMatching(self, cmd);
  // Gatekeld leaves finger detection off after matching stops; bring it back shortly after. This
  // is about the sensor, not the gestures, so no setting is consulted.
  if (!gatekeldInstalled()) return;
  runLater(kDetectionRestart_ns, &startFingerDetection, self);
}

void setLockScreenTopmost(id self, SEL cmd, bool topmost) {
  slots<MonitorSlots>().setLockScreenTopmost(self, cmd, topmost);
  if (!topmost) return;
  const bool matching = ios::msgSend<bool()>(self, "isMatchingEnabled"_sel);
  if (passcodeLocked())
    ios::msgSend<void()>(self, "_startMatching"_sel);
  else if (!matching)
    startFingerDetection(self);
}

void enableSensing(id self, SEL) {
  if (gestureState().touchActive()) {
    ios::msgSend<void(SEL, id, double)>(self, "performSelector:withObject:afterDelay:"_sel,
                                        "enableSensing"_sel, nil, kRearmDelay_s);
    return;
  }
  armQuickWake(self);
  startFingerDetection(self);
}

}  // namespace tactora::TACTORA_NS
