#include "springboard/quickunlock/quick_window.h"

#include "springboard/host_classes.h"
#include "springboard/later.h"
#include "springboard/quickunlock/monitor_hooks.h"
#include "springboard/quickunlock/quick_unlock_state.h"
#include "springboard/settings/settings_file.h"
#include "springboard/startup/slots.h"
#include "springboard/variant_rules.h"

namespace tactora::TACTORA_NS {

namespace {

// A new window: the assertion, and the timer that ends it after "tactora.qu.time" seconds. The
// timer of an earlier window goes first, so that it can never end this one.
void openWindow(id monitor) {
  QuickUnlockState& q = quickUnlockState();
  q.dropSleepTimer();
  id time = currentSetting("tactora.qu.time");
  const double length_s = time ? static_cast<double>(floatOf(time)) : kDefaultWindow_s;
  q.openWindow(monitor, length_s);
}

// The message's flag drops once the screen has settled: until then a touch that follows the
// message is not taken for a wish to wake the phone.
void dropMessageFlag(id) { quickUnlockState().incomingMessageFlag = false; }

}  // namespace

void noteScreenDidTurnOff(id self, SEL cmd) {
  MonitorSlots& m = slots<MonitorSlots>();
  if (!quickGate()) {
    m.noteScreenDidTurnOff(self, cmd);
    return;
  }
  QuickUnlockState& q = quickUnlockState();
  q.incomingMessageFlag = false;
  // A window still open (the screen was lit by a message and went dark again) goes on as it is.
  if (!q.windowOpen()) openWindow(self);
  m.noteScreenDidTurnOff(self, cmd);
  // SpringBoard stops detection right after this; re-arm once it has.
  ios::msgSend<void(SEL, id, double)>(self, "performSelector:withObject:afterDelay:"_sel,
                                      "enableSensing"_sel, nil, kRearmDelay_s);
}

// The screen lights up. Lit by someone, the window closes: the pending re-arm is cancelled, the
// assertion given back, and the variant stops listening for the quick wake. Lit by a message,
// nobody took the phone up, so the window stays open; a message noted earlier that did not light
// the screen does not count (a button or a raise lit it).
void noteScreenWillTurnOn(id self, SEL cmd) {
  MonitorSlots& m = slots<MonitorSlots>();
  QuickUnlockState& q = quickUnlockState();
  // Whatever lit the screen, no quick wake is due any more.
  screenWillLight();
  const bool messageNoted = q.incomingMessageFlag;
  if (!q.messageInHand) {
    ios::msgSend<void(id, SEL, id)>(hostClass(&HostClasses::object, "NSObject"),
                                    "cancelPreviousPerformRequestsWithTarget:selector:object:"_sel,
                                    self, "enableSensing"_sel, nil);
    q.releaseAssertion();
    screenLitForUser(self);
  }
  m.noteScreenWillTurnOn(self, cmd);
  // A noted message is dropped once the screen has settled.
  if (messageNoted) runLater(kMessageFlagReset_ns, &dropMessageFlag, nil);
}

void sleepQuickUnlockFired(id self, SEL, id) {
  QuickUnlockState& q = quickUnlockState();
  // A window already closed at screen-on, or by switching quick unlock off, has nothing to end.
  if (!q.windowOpen()) return;
  q.releaseAssertion();
  quickWindowExpired(self);
}

}  // namespace tactora::TACTORA_NS
