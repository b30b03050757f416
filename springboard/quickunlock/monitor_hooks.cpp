#include "springboard/quickunlock/monitor_hooks.h"

#include <string>
#include <vector>

#include "host/foundation.h"
#include "host/values.h"
#include "host/runtime.h"
#include "springboard/quickunlock/quick_unlock_controller.h"
#include "springboard/settings/settings_file.h"
#include "springboard/startup/hook_table.h"

namespace tactora::TACTORA_NS {

namespace {

Class* triggerClass(PluginState& s) { return cachedClass(s.triggerClass, triggerClassName()); }

bool isTrigger(PluginState& s, Id object) {
  return host::send<bool(Class*)>(object, host::sels::isKindOfClass(), triggerClass(s));
}

// The monitor's registered observers, in order. A monitor without `_observers` reads as having
// none, as a message to nothing answers nothing.
std::vector<Id> observersOf(Id monitor) {
  host::Ivar ivar = host::class_getInstanceVariable(host::object_getClass(monitor), "_observers");
  Id table = ivar ? host::ivarRef<Id>(monitor, ivar) : nullptr;
  Id all = host::send<Id()>(table, host::sel("allObjects"));
  const auto count = host::send<uint64_t()>(all, host::sel("count"));
  std::vector<Id> observers;
  for (uint64_t i = 0; i < count; ++i)
    observers.push_back(host::send<Id(uint64_t)>(all, host::sel("objectAtIndex:"), i));
  return observers;
}

bool passcodeLocked(PluginState& s) {
  Id agent =
      host::send<Id()>(cachedClass(s.userAgentClass, "SBUserAgent"), host::sel("sharedUserAgent"));
  return host::send<bool()>(agent, host::sel("deviceIsPasscodeLocked"));
}

bool fileExists(PluginState& s, const char* path) {
  Id manager = host::send<Id()>(cachedClass(s.fileManagerClass, "NSFileManager"),
                                host::sel("defaultManager"));
  return host::send<bool(Id)>(manager, host::sel("fileExistsAtPath:"), host::makeString(path));
}

void startFingerDetection(Id monitor) {
  host::send<void()>(monitor, host::sel("_startFingerDetection"));
}

}  // namespace

bool quickGate(const PluginState& s) { return s.quickUnlockOrWake && featureOn(s); }

Id sharedMonitor(PluginState& s) {
  return host::send<Id()>(cachedClass(s.monitorClass, "SBUIBiometricEventMonitor"),
                          host::sel("sharedInstance"));
}

bool monitorScreenIsOff(Id monitor) {
  if (!monitor) return false;
  host::Ivar ivar = host::class_getInstanceVariable(host::object_getClass(monitor), "_screenIsOff");
  return ivar && host::ivarRef<uint8_t>(monitor, ivar) != 0;
}

Id monitorInit(PluginState& s, Id self, Sel cmd) {
  Id monitor = s.monitorInit(self, cmd);
  if (!monitor) return nullptr;
  if constexpr (!kIOS9) s.quickUnlockController = makeQuickUnlockController(s);
  for (Id observer : observersOf(monitor))
    if (isTrigger(s, observer)) return monitor;
  // No trigger yet: ours keeps the sensor events flowing to the gesture engine until SpringBoard
  // registers one of its own.
  Id trigger =
      host::send<Id()>(host::send<Id()>(triggerClass(s), host::sels::alloc()), host::sels::init());
  if (!trigger) return monitor;
  s.fallbackTrigger = trigger;
  host::send<void(Id)>(monitor, host::sel("addObserver:"), trigger);
  return monitor;
}

void monitorAddObserver(PluginState& s, Id self, Sel cmd, Id observer) {
  if (s.fallbackTrigger && observer != s.fallbackTrigger && isTrigger(s, observer)) {
    // SpringBoard's own trigger takes over: two triggers would each see every touch.
    host::send<void(Id)>(self, host::sel("removeObserver:"), s.fallbackTrigger);
    s.fallbackTrigger->release();
    s.fallbackTrigger = nullptr;
  }
  s.monitorAddObserver(self, cmd, observer);
}

void stopFingerDetection(PluginState& s, Id self, Sel cmd) {
  // A finger resting on the sensor may still become a quick unlock: keep listening to it.
  if (quickGate(s) && s.touchActive) return;
  s.stopFingerDetection(self, cmd);
}

void stopMatching(PluginState& s, Id self, Sel cmd) {
  s.stopMatching(self, cmd);
  // Gatekeld leaves finger detection off after matching stops; bring it back shortly after. This
  // is about the sensor, not the gestures, so no setting is consulted.
  if (!fileExists(s, kGatekeldPath)) return;
  self->retain();
  host::dispatch_after(host::dispatch_time(host::DISPATCH_TIME_NOW, kDetectionRestart_ns),
                       host::dispatch_get_main_queue(), [self] {
                         startFingerDetection(self);
                         self->release();
                       });
}

void setLockScreenTopmost(PluginState& s, Id self, Sel cmd, bool topmost) {
  s.setLockScreenTopmost(self, cmd, topmost);
  if (!topmost) return;
  const bool matching = host::send<bool()>(self, host::sel("isMatchingEnabled"));
  if (passcodeLocked(s))
    host::send<void()>(self, host::sel("_startMatching"));
  else if (!matching)
    startFingerDetection(self);
}

void enableSensing(PluginState& s, Id self, Sel) {
  if (s.touchActive) {
    host::send<void(Sel, Id, double)>(self, host::sels::performAfterDelay(),
                                      host::sel("enableSensing"), nullptr, kRearmDelay_s);
    return;
  }
  if constexpr (kIOS9) {
    s.quickWakeArmed = true;
  } else {
    if (!s.quickUnlockController) s.quickUnlockController = makeQuickUnlockController(s);
    if (s.quickUnlockController)
      host::send<void(Id)>(self, host::sel("addObserver:"), s.quickUnlockController);
  }
  startFingerDetection(self);
}

}  // namespace tactora::TACTORA_NS
