#include "springboard/quickunlock/quick_window.h"

#include "host/foundation.h"
#include "host/services.h"
#include "springboard/gestures/recogniser.h"
#include "springboard/quickunlock/monitor_hooks.h"
#include "springboard/settings/settings_file.h"

namespace tactora::TACTORA_NS {

namespace {

void releaseAssertion(PluginState& s) {
  if (s.powerAssertionID == 0) return;
  host::IOPMAssertionRelease(s.powerAssertionID);
  s.powerAssertionID = 0;
}

// A new window: the assertion, and the timer that ends it after "tactora.qu.time" seconds. The
// timer of an earlier window goes first, so that it can never end this one.
void openWindow(PluginState& s, Id monitor) {
  if (s.sleepQuickUnlockTimer) {
    host::send<void()>(s.sleepQuickUnlockTimer, host::sels::invalidate());
    s.sleepQuickUnlockTimer->release();
    s.sleepQuickUnlockTimer = nullptr;
  }
  const std::optional<host::PValue> time = currentSetting(s, "tactora.qu.time");
  const double length_s = time ? static_cast<double>(host::floatValue(*time)) : kDefaultWindow_s;
  host::IOPMAssertionCreateWithDescription(kAssertionType, kAssertionName, kAssertionDetails,
                                           kAssertionReason, nullptr, 0.0, nullptr,
                                           &s.powerAssertionID);
  s.sleepQuickUnlockTimer = scheduleTimer(s, length_s, monitor, "sleepQuickUnlockFired:");
}

}  // namespace

void noteScreenDidTurnOff(PluginState& s, Id self, Sel cmd) {
  if (!quickGate(s)) {
    s.noteScreenDidTurnOff(self, cmd);
    return;
  }
  s.incomingMessageFlag = false;
  // A window still open (the screen was lit by a message and went dark again) goes on as it is.
  if (s.powerAssertionID == 0) openWindow(s, self);
  s.noteScreenDidTurnOff(self, cmd);
  // SpringBoard stops detection right after this; re-arm once it has.
  host::send<void(Sel, Id, double)>(self, host::sels::performAfterDelay(),
                                    host::sel("enableSensing"), nullptr, kRearmDelay_s);
}

void noteScreenWillTurnOn(PluginState& s, Id self, Sel cmd) {
  if constexpr (kIOS9) s.quickWakeArmed = false;
  if (s.incomingMessageFlag) {
    // Lit for a message: nobody took the phone up, so the window stays open. The flag is dropped
    // once the screen has settled.
    s.noteScreenWillTurnOn(self, cmd);
    PluginState* state = &s;
    host::dispatch_after(host::dispatch_time(host::DISPATCH_TIME_NOW, kMessageFlagReset_ns),
                         host::dispatch_get_main_queue(),
                         [state] { state->incomingMessageFlag = false; });
    return;
  }
  host::send<void(Id, Sel, Id)>(cachedClass(s.objectClass, "NSObject"),
                                host::sels::cancelPrevious(), self, host::sel("enableSensing"),
                                nullptr);
  releaseAssertion(s);
  if constexpr (!kIOS9) {
    // The controller stays made; the next re-arm registers it again.
    if (quickGate(s) && s.quickUnlockController)
      host::send<void(Id)>(self, host::sel("removeObserver:"), s.quickUnlockController);
  }
  s.noteScreenWillTurnOn(self, cmd);
}

void sleepQuickUnlockFired(PluginState& s, Id self, Sel, Id) {
  // A window already closed at screen-on, or by switching quick unlock off, has nothing to end.
  if (s.powerAssertionID == 0) return;
  releaseAssertion(s);
  // Goes through the replaced method: detection stays on while a finger rests.
  if constexpr (kIOS9) host::send<void()>(self, host::sel("_stopFingerDetection"));
}

}  // namespace tactora::TACTORA_NS
