#include "springboard/buttons/screenshot.h"

#include "springboard/gestures/gesture_state.h"
#include "springboard/startup/slots.h"

namespace tactora::TACTORA_NS {

namespace {
constexpr double kClearDelay_s = 0.7;

// Activator loaded into SpringBoard. Only its presence is asked, so the classes are not kept.
bool activatorPresent() {
  return ios::objc_getClass("LAEvent") && ios::objc_getClass("LAActivator");
}
}  // namespace

void saveScreenshot(id self, SEL cmd, bool flash) {
  // The touch that woke the screen belongs to the wake, not to a home-and-lock chord.
  if (gestureState().wokeBySensor()) return;
  slots<ButtonSlots>().saveScreenshot(self, cmd, flash);
  // Without Activator the screenshot object is asked for its own clearBoolean a little later.
  // That method is empty, so no gesture or button state changes when it runs.
  if (!activatorPresent())
    ios::msgSend<void(SEL, id, double)>(self, "performSelector:withObject:afterDelay:"_sel,
                                        "clearBoolean"_sel, nil, kClearDelay_s);
}

void screenShotterClearBoolean(id, SEL) {}

}  // namespace tactora::TACTORA_NS
