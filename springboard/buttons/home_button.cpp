/*
 * Emulates home-button presses by building keyboard HID events and handing them to SpringBoard's
 * own _menuButtonDown: and _menuButtonUp:, and tells those emulated presses apart from physical
 * ones in the replaced handlers. The shared syntheticHomePress flag is raised before the emulated
 * events are delivered and lowered in isMenuDoubleTapAllowed. A physical press raises
 * hardwareHomePressed, cancels the sensor touch in progress, and schedules the added clearBoolean
 * 0.7 s after its release to lower the flag again.
 */
#include "springboard/buttons/home_button.h"

#include <ios/iokit.h>
#include <ios/system.h>

#include "springboard/buttons/button_state.h"
#include "springboard/gestures/gesture_state.h"
#include "springboard/host_classes.h"
#include "springboard/startup/slots.h"

namespace tactora::TACTORA_NS {

namespace {
constexpr uint32_t kConsumerPage = 0x0C;
constexpr uint32_t kMenuUsage = 0x40;
constexpr double kPhysicalPressVeto_s = 0.7;

// Each event is stamped with the current absolute time and released as soon as the handler
// returns, so a handler that keeps it must retain it.
void deliver(id app, SEL selector, bool down) {
  id event = ios::IOHIDEventCreateKeyboardEvent(ios::kCFAllocatorDefault, ios::mach_absolute_time(),
                                                kConsumerPage, kMenuUsage, down, 0);
  ios::msgSend<void(id)>(app, selector, event);
  ios::CFRelease(event);
}
}  // namespace

void pressHomeButton() {
  id app = ios::msgSend<id()>(hostClass(&HostClasses::uiApplication, "UIApplication"),
                              "sharedApplication"_sel);
  // The flag is raised before both events are delivered, so menuButtonDown takes neither of them
  // for a physical press.
  buttonState().syntheticHomePress = true;
  deliver(app, "_menuButtonDown:"_sel, true);
  deliver(app, "_menuButtonUp:"_sel, false);
}

void menuButtonDown(id self, SEL cmd, id event) {
  ButtonState& b = buttonState();
  if (!b.syntheticHomePress) {
    // A physical press: the sensor touch in progress must count no tap.
    b.hardwareHomePressed = true;
    gestureState().cancelTouch();
  }
  slots<ButtonSlots>().menuButtonDown(self, cmd, event);
}

void menuButtonUp(id self, SEL cmd, id event) {
  // Read before SpringBoard runs: it may ask isMenuDoubleTapAllowed, which clears the flag.
  const bool synthetic = buttonState().syntheticHomePress;
  slots<ButtonSlots>().menuButtonUp(self, cmd, event);
  // Only physical presses start this window: until clearBoolean runs, hardwareHomePressed stays
  // true and the tap and hold timers drop their gestures.
  if (!synthetic)
    ios::msgSend<void(SEL, id, double)>(self, "performSelector:withObject:afterDelay:"_sel,
                                        "clearBoolean"_sel, nil, kPhysicalPressVeto_s);
}

bool isMenuDoubleTapAllowed(id self, SEL cmd) {
  ButtonState& b = buttonState();
  if (b.syntheticHomePress) {
    // An emulated press is never half of a double press.
    b.syntheticHomePress = false;
    return false;
  }
  return slots<ButtonSlots>().isMenuDoubleTapAllowed(self, cmd);
}

void springBoardClearBoolean(id, SEL) { buttonState().hardwareHomePressed = false; }

}  // namespace tactora::TACTORA_NS
