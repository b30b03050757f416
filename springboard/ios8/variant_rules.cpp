// The iOS 8 SpringBoard's side of each difference between the variants.
#include "springboard/variant_rules.h"

#include <ios/dlfcn.h>
#include <ios/media.h>

#include "plugin_common/vibration_pattern.h"
#include "springboard/haptics/vibration.h"
#include "springboard/quickunlock/monitor_hooks.h"
#include "springboard/quickunlock/quick_unlock_controller.h"
#include "springboard/quickunlock/quick_unlock_state.h"
#include "springboard/settings/settings_state.h"

namespace tactora::TACTORA_NS {

namespace {
// The vibrator's functions, found by name once per process (they are private); the vibrator is
// initialised once per process.
struct Vibrator {
  bool lookedUp = false;
  ios::FigVibratorInitializeFn* initialize = nullptr;
  ios::FigVibratorPlayVibrationWithDictionaryFn* play = nullptr;
  bool initialised = false;
};
}  // namespace

const char* triggerClassName() { return "SBReachabilityTapTrigger"; }

bool touchActiveAtTouchDown(bool, bool controlCenterGesture, bool wasActive) {
  return controlCenterGesture ? wasActive : true;
}

void deliverLockButtonEvent(id app, id event, bool down) {
  ios::msgSend<void(id)>(app, down ? "lockButtonDown:"_sel : "lockButtonUp:"_sel, event);
}

bool lockPressClearsTouchLater() { return false; }

void monitorMade() { quickUnlockState().quickUnlockController.adopt(makeQuickUnlockController()); }

void armQuickWake(id monitor) {
  QuickUnlockState& q = quickUnlockState();
  if (!q.quickUnlockController) q.quickUnlockController.adopt(makeQuickUnlockController());
  if (q.quickUnlockController)
    ios::msgSend<void(id)>(monitor, "addObserver:"_sel, q.quickUnlockController);
}

bool touchUsedUpOnDarkScreen() { return false; }

void screenLitForUser(id monitor) {
  // The controller stays made; the next re-arm registers it again.
  QuickUnlockState& q = quickUnlockState();
  if (quickGate() && q.quickUnlockController)
    ios::msgSend<void(id)>(monitor, "removeObserver:"_sel, q.quickUnlockController);
}

void screenWillLight() {}

void quickWindowExpired(id) {}

void playDirectVibration() {
  Vibrator& v = ios::imageStatic<Vibrator>();
  if (!v.lookedUp) {
    v.initialize =
        ios::symbolAs<ios::FigVibratorInitializeFn>(ios::RTLD_DEFAULT, "FigVibratorInitialize");
    v.play = ios::symbolAs<ios::FigVibratorPlayVibrationWithDictionaryFn>(
        ios::RTLD_DEFAULT, "FigVibratorPlayVibrationWithDictionary");
    v.lookedUp = true;
  }
  // A function the system does not export is done without: no vibration, nothing else changes.
  if (!v.initialised && v.initialize) {
    v.initialize(0);
    v.initialised = true;
  }
  if (v.play)
    v.play(common::fullPattern(common::pulseValue(runtimeSettings().vibrationIntensity)), 0, 0,
           nullptr, nullptr);
}

}  // namespace tactora::TACTORA_NS
