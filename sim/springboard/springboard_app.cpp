/*
 * Gives SpringBoard's application class its button handling. physicalHomeButton and
 * physicalLockButton build the event each version uses and send the handler message to the
 * application object, so plug-ins' replacements see it. Home down starts a hold timer that opens
 * the assistant; home up acts on a single press, waits kMenuDoubleTapWindowNs for a second, or
 * runs the double tap. Lock acts on its up, and home and lock down together take a screenshot,
 * after which both ups do nothing. menuDown, lockDown and the chord and held flags carry this
 * between calls.
 */
#include "sim/springboard/springboard_app.h"

#include <cstring>

#include "host/services.h"
#include "sim/springboard/applications.h"
#include "sim/springboard/assistant.h"
#include "sim/springboard/control_center.h"
#include "sim/springboard/lock_screen.h"
#include "sim/springboard/reachability.h"
#include "sim/springboard/screenshot.h"

namespace sim {

using host::Id;
using host::Sel;
using host::sel;
using host::send;

namespace {

// The keys as HID reports them: the consumer page's menu and power usages.
constexpr uint32_t kConsumerPage = 0x0C;
constexpr uint32_t kMenuUsage = 0x40;
constexpr uint32_t kPowerUsage = 0x30;
// iOS 8 hands the lock button over as GraphicsServices events of these types.
constexpr int32_t kGSLockButtonDown = 1014;
constexpr int32_t kGSLockButtonUp = 1015;
// iOS 9's source of a press of the real button.
constexpr int64_t kLockButtonSourceHardware = 1;

// What a single home press does, in the order SpringBoard looks: the first that applies.
void singlePress(SpringBoard& sb) {
  // Order matters: e.g. a locked phone showing the control center hides the control center first
  // and needs another press to unlock.
  if (!sb.screenOn) {
    sb.record("homePress", {{"action", "wake"}});
    lightScreen(sb, "homeButton");
  } else if (sb.assistantVisible) {
    sb.record("homePress", {{"action", "dismissAssistant"}});
    dismissAssistant(sb);
  } else if (sb.controlCenter) {
    sb.record("homePress", {{"action", "hideControlCenter"}});
    setControlCenter(sb, false);
  } else if (sb.uiLocked) {
    if (sb.config.passcodeLocked) {
      sb.record("homePress", {{"action", "passcodePrompt"}});
      sb.record("passcodePrompt");
    } else {
      sb.record("homePress", {{"action", "unlock"}});
      unlockUI(sb, "homeButton");
    }
  } else if (sb.appSwitcher) {
    sb.record("homePress", {{"action", "hideAppSwitcher"}});
    setAppSwitcher(sb, false);
  } else if (sb.reachabilityActive) {
    sb.record("homePress", {{"action", "deactivateReachability"}});
    setReachabilityActive(sb, false);
  } else if (!sb.foregroundApp.empty()) {
    // Copied, because foregroundApp is cleared below while the name is still needed for the
    // record.
    const std::string app = sb.foregroundApp;
    sb.record("homePress", {{"action", "home"}});
    setApplicationState(sb, app, kAppStateBackground);
    // The home screen shows even when a replacement kept the app from changing state.
    sb.foregroundApp.clear();
    sb.record("homeScreen", {{"from", app}});
  } else {
    sb.record("homePress", {{"action", "none"}});
  }
}

void doubleTap(SpringBoard& sb) {
  // Checked again because handleMenuDoubleTap is a message any code may send, not only
  // menuButtonUp after isMenuDoubleTapAllowed.
  if (!sb.screenOn || sb.uiLocked) {
    sb.record("homeDoubleTap", {{"action", "none"}});
  } else if (sb.appSwitcher) {
    sb.record("homeDoubleTap", {{"action", "hideAppSwitcher"}});
    setAppSwitcher(sb, false);
  } else {
    sb.record("homeDoubleTap", {{"action", "appSwitcher"}});
    // Reachability is hidden before the switcher opens, so this path never leaves both shown.
    setReachabilityActive(sb, false);
    setAppSwitcher(sb, true);
  }
}

// Home and lock together: a screenshot, and neither press does anything else.
void screenshotChord(SpringBoard& sb) {
  sb.menuChordTaken = true;
  sb.lockChordTaken = true;
  // A pending hold must not open the assistant while the chord's home press stays down.
  sb.cancel(sb.holdTimer);
  sb.record("screenshotChord");
  takeScreenshot(sb);
}

void menuButtonDown(SpringBoard& sb) {
  noteUserActivity(sb);
  sb.menuDown = true;
  sb.menuHeld = false;
  if (sb.lockDown) {
    screenshotChord(sb);
    return;
  }
  // Cancelled first, so a second down without an up in between leaves only one hold timer.
  sb.cancel(sb.holdTimer);
  sb.holdTimer = sb.after(kMenuHoldNs, [&sb] {
    sb.holdTimer = 0;
    sb.menuHeld = true;
    sb.record("homeHeld");
    openAssistantFromHomeButton(sb);
  });
}

void menuButtonUp(SpringBoard& sb, Id self) {
  noteUserActivity(sb);
  sb.menuDown = false;
  sb.cancel(sb.holdTimer);
  // A chord's home up does nothing else; the flag is spent here so the next press acts normally.
  if (sb.menuChordTaken) {
    sb.menuChordTaken = false;
    return;
  }
  if (sb.menuHeld) {
    sb.menuHeld = false;
    return;
  }
  // Sent, so a replacement deciding whether double taps are allowed changes the path; e.g. with
  // the screen off the press acts at once and wakes it.
  if (!send<bool()>(self, sel("isMenuDoubleTapAllowed"))) {
    singlePress(sb);
  } else if (sb.world.pending(sb.menuTimer)) {
    sb.cancel(sb.menuTimer);
    send<void()>(self, sel("handleMenuDoubleTap"));
  } else {
    // First up: the single press waits out the window, so it runs only if no second up comes in
    // time.
    sb.menuTimer = sb.after(kMenuDoubleTapWindowNs, [&sb] {
      sb.menuTimer = 0;
      singlePress(sb);
    });
  }
}

void lockButtonDown(SpringBoard& sb) {
  noteUserActivity(sb);
  sb.lockDown = true;
  // Lock pressed while home is still down: the chord takes both presses.
  if (sb.menuDown) screenshotChord(sb);
}

// The press acts on its up, so that a press emulated as down and up at the same instant is one
// press like any other.
void lockButtonUp(SpringBoard& sb) {
  noteUserActivity(sb);
  sb.lockDown = false;
  if (sb.lockChordTaken) {
    sb.lockChordTaken = false;
    return;
  }
  // E.g. lock up with the screen on darkens and locks; a second press lights it again, still
  // locked.
  if (sb.screenOn) {
    sb.record("lockPress", {{"action", "sleep"}});
    darkenScreen(sb, "lockButton");
  } else {
    sb.record("lockPress", {{"action", "wake"}});
    lightScreen(sb, "lockButton");
  }
}

}  // namespace

void defineSpringBoardClass(SpringBoard& sb) {
  host::Runtime& rt = sb.proc.runtime();
  host::Class* c = rt.defineClass("SpringBoard", rt.getClass("UIApplication"));
  host::defineMethod<void(Id)>(
      c, "_menuButtonDown:", [&sb](Id, Sel, Id) { menuButtonDown(sb); }, true);
  host::defineMethod<void(Id)>(
      c, "_menuButtonUp:", [&sb](Id self, Sel, Id) { menuButtonUp(sb, self); }, true);
  // Double taps are possible only on a lit, unlocked screen; otherwise home up acts at once.
  host::defineMethod<bool()>(c, "isMenuDoubleTapAllowed",
                             [&sb](Id, Sel) { return sb.screenOn && !sb.uiLocked; });
  host::defineMethod<void()>(
      c, "handleMenuDoubleTap", [&sb](Id, Sel) { doubleTap(sb); }, true);
  host::defineMethod<void()>(
      c, "clearMenuButtonTimer", [&sb](Id, Sel) { sb.cancel(sb.menuTimer); }, true);
  if (sb.ios9) {
    host::defineMethod<void(Id, int64_t)>(
        c, "_lockButtonDown:fromSource:", [&sb](Id, Sel, Id, int64_t) { lockButtonDown(sb); },
        true);
    host::defineMethod<void(Id, int64_t)>(
        c, "_lockButtonUp:fromSource:", [&sb](Id, Sel, Id, int64_t) { lockButtonUp(sb); }, true);
  } else {
    host::defineMethod<void(Id)>(
        c, "lockButtonDown:", [&sb](Id, Sel, Id) { lockButtonDown(sb); }, true);
    host::defineMethod<void(Id)>(
        c, "lockButtonUp:", [&sb](Id, Sel, Id) { lockButtonUp(sb); }, true);
  }
}

void createApplication(SpringBoard& sb) {
  sb.app = sb.create("SpringBoard");
  host::setSharedApplication(sb.proc, sb.app);
}

void physicalHomeButton(SpringBoard& sb, bool down) {
  Id event = host::IOHIDEventCreateKeyboardEvent(
      host::kCFAllocatorDefault, host::mach_absolute_time(), kConsumerPage, kMenuUsage, down, 0);
  send<void(Id)>(sb.app, sel(down ? "_menuButtonDown:" : "_menuButtonUp:"), event);
  host::CFRelease(event);
}

void physicalLockButton(SpringBoard& sb, bool down) {
  if (sb.ios9) {
    Id event = host::IOHIDEventCreateKeyboardEvent(
        host::kCFAllocatorDefault, host::mach_absolute_time(), kConsumerPage, kPowerUsage, down, 0);
    send<void(Id, int64_t)>(sb.app,
                            sel(down ? "_lockButtonDown:fromSource:" : "_lockButtonUp:fromSource:"),
                            event, kLockButtonSourceHardware);
    host::CFRelease(event);
    return;
  }
  // iOS 8 gets a GraphicsServices record: the event type at its start and the current event
  // timestamp further in, zero elsewhere.
  uint8_t record[host::kGSEventRecordSize] = {};
  const int32_t type = down ? kGSLockButtonDown : kGSLockButtonUp;
  const uint64_t timestamp = host::GSCurrentEventTimestamp();
  std::memcpy(record, &type, sizeof type);
  std::memcpy(record + 48, &timestamp, sizeof timestamp);
  Id event = host::GSEventCreateWithEventRecord(record);
  send<void(Id)>(sb.app, sel(down ? "lockButtonDown:" : "lockButtonUp:"), event);
  host::CFRelease(event);
}

void setAppSwitcher(SpringBoard& sb, bool shown) {
  if (sb.appSwitcher == shown) return;
  sb.appSwitcher = shown;
  sb.record("appSwitcher", {{"shown", shown}});
}

}  // namespace sim
