#include "springboard/buttons/screenshot.h"

#include "host/foundation.h"
#include "host/runtime.h"

namespace tactora::TACTORA_NS {

namespace {
constexpr double kClearDelay_s = 0.7;

// Activator loaded into SpringBoard. Only its presence is asked, so the classes are not kept.
bool activatorPresent() {
  return host::objc_getClass("LAEvent") && host::objc_getClass("LAActivator");
}
}  // namespace

void saveScreenshot(PluginState& s, Id self, Sel cmd, bool flash) {
  // The touch that woke the screen belongs to the wake, not to a home-and-lock chord.
  if (s.wokeBySensor) return;
  s.saveScreenshot(self, cmd, flash);
  // Without Activator the screenshot object is asked for its own clearBoolean a little later.
  // That method is empty, so no gesture or button state changes when it runs.
  if (!activatorPresent())
    host::send<void(Sel, Id, double)>(self, host::sels::performAfterDelay(),
                                      host::sel("clearBoolean"), nullptr, kClearDelay_s);
}

void screenShotterClearBoolean(PluginState&, Id, Sel) {}

}  // namespace tactora::TACTORA_NS
