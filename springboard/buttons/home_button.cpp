#include "springboard/buttons/home_button.h"

#include "host/foundation.h"
#include "host/services.h"

namespace tactora::TACTORA_NS {

namespace {
constexpr uint32_t kConsumerPage = 0x0C;
constexpr uint32_t kMenuUsage = 0x40;
constexpr double kPhysicalPressVeto_s = 0.7;

void deliver(Id app, const char* selector, bool down) {
  Id event = host::IOHIDEventCreateKeyboardEvent(
      host::kCFAllocatorDefault, host::mach_absolute_time(), kConsumerPage, kMenuUsage, down, 0);
  host::send<void(Id)>(app, host::sel(selector), event);
  host::CFRelease(event);
}
}  // namespace

void pressHomeButton(PluginState& s) {
  Id app = host::send<Id()>(cachedClass(s.uiApplicationClass, "UIApplication"),
                            host::sel("sharedApplication"));
  s.syntheticHomePress = true;
  deliver(app, "_menuButtonDown:", true);
  deliver(app, "_menuButtonUp:", false);
}

void menuButtonDown(PluginState& s, Id self, Sel cmd, Id event) {
  if (!s.syntheticHomePress) {
    // A physical press: the sensor touch in progress must count no tap.
    s.hardwareHomePressed = true;
    s.touchActive = false;
  }
  s.menuButtonDown(self, cmd, event);
}

void menuButtonUp(PluginState& s, Id self, Sel cmd, Id event) {
  // Read before SpringBoard runs: it may ask isMenuDoubleTapAllowed, which clears the flag.
  const bool synthetic = s.syntheticHomePress;
  s.menuButtonUp(self, cmd, event);
  if (!synthetic)
    host::send<void(Sel, Id, double)>(self, host::sels::performAfterDelay(),
                                      host::sel("clearBoolean"), nullptr, kPhysicalPressVeto_s);
}

bool isMenuDoubleTapAllowed(PluginState& s, Id self, Sel cmd) {
  if (s.syntheticHomePress) {
    // An emulated press is never half of a double press.
    s.syntheticHomePress = false;
    return false;
  }
  return s.isMenuDoubleTapAllowed(self, cmd);
}

void springBoardClearBoolean(PluginState& s, Id, Sel) { s.hardwareHomePressed = false; }

}  // namespace tactora::TACTORA_NS
