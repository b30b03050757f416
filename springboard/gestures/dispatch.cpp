/*
 * Maps the integer code stored under each gesture's settings key to an Action and runs it through
 * SpringBoard. tapTimerFired and holdTimerFired are the trigger's timer callbacks. Both first
 * reset the taps and drop the gesture while a physical home press is in its veto window; the tap
 * timer also does this during a control-center swipe. Otherwise both dispatch on the tap count and
 * end by resetting it to zero.
 */
#include "springboard/gestures/dispatch.h"

#include <array>

#include "springboard/buttons/assistant.h"
#include "springboard/buttons/button_state.h"
#include "springboard/buttons/home_button.h"
#include "springboard/buttons/lock_button.h"
#include "springboard/gestures/recogniser.h"
#include "springboard/host_classes.h"
#include "springboard/settings/settings_file.h"

namespace tactora::TACTORA_NS {

namespace {

// Returns nothing when the key is absent; otherwise it returns the stored value as an integer.
template <size_t N>
std::optional<int32_t> actionCode(const char (&key)[N]) {
  id v = currentSetting(key);
  if (!v) return std::nullopt;
  return intOf(v);
}

id reachabilityManager() {
  return ios::msgSend<id()>(hostClass(&HostClasses::reachabilityManager, "SBReachabilityManager"),
                            "sharedInstance"_sel);
}

// One gesture key's codes: the action of each code from 0 to 6, and the code a missing key
// counts as. Every other code (negative, above 6) runs nothing.
struct ActionCodes {
  int32_t missingCode;
  std::array<Action, 7> byCode;
};

using enum Action;
// Example: double tap with the key missing counts as 6, which selects Reachability, and code 2
// selects Sleep. Hold with the key missing counts as 1, which selects AppSwitcher; code 2 selects
// Assistant and code 3 selects Sleep, the reverse of the double tap. Tap-then-hold with the key
// missing counts as 2, which selects Sleep.
constexpr ActionCodes kDoubleTap{6,
                                 {None, AppSwitcher, Sleep, Assistant, Home, None, Reachability}};
constexpr ActionCodes kPlainHold{1,
                                 {None, AppSwitcher, Assistant, Sleep, Home, None, Reachability}};
constexpr ActionCodes kTapThenHold{
    2, {None, AppSwitcher, Sleep, Assistant, Reachability, None, Screenshot}};

// The bounds check sends codes such as -1 or 7 to None instead of reading past the array.
Action actionOf(const ActionCodes& codes, std::optional<int32_t> code) {
  const int32_t c = code.value_or(codes.missingCode);
  return c >= 0 && static_cast<size_t>(c) < codes.byCode.size() ? codes.byCode[size_t(c)]
                                                                : Action::None;
}

}  // namespace

Action doubleTapAction(std::optional<int32_t> code) { return actionOf(kDoubleTap, code); }
Action plainHoldAction(std::optional<int32_t> code) { return actionOf(kPlainHold, code); }
Action tapThenHoldAction(std::optional<int32_t> code) { return actionOf(kTapThenHold, code); }

void runAction(Action action) {
  switch (action) {
    case Action::None:
      return;
    case Action::Home:
      pressHomeButton();
      return;
    case Action::AppSwitcher: {
      id app = ios::msgSend<id()>(hostClass(&HostClasses::uiApplication, "UIApplication"),
                                  "sharedApplication"_sel);
      ios::msgSend<void()>(app, "handleMenuDoubleTap"_sel);
      return;
    }
    case Action::Sleep:
      pressLockButton();
      return;
    case Action::Assistant:
      toggleAssistant();
      return;
    case Action::Reachability:
      ios::msgSend<void()>(reachabilityManager(), "_handleReachabilityActivated"_sel);
      return;
    case Action::Screenshot: {
      id shotter = ios::msgSend<id()>(hostClass(&HostClasses::screenShotter, "SBScreenShotter"),
                                      "sharedInstance"_sel);
      // Sent through the replaced saveScreenshot:, so the request is dropped while the waking
      // touch is in progress.
      ios::msgSend<void(bool)>(shotter, "saveScreenshot:"_sel, true);
      return;
    }
  }
}

// A missing key or code 1 presses home. Code 2 presses home only on an unlocked interface. Every
// other code does nothing.
void performSingleTapAction() {
  const std::optional<int32_t> code = actionCode("tactora.single");
  if (!code || *code == 1) {
    pressHomeButton();
  } else if (*code == 2) {
    if (!uiLocked()) pressHomeButton();
  }
}

void tapTimerFired(id, SEL, id) {
  GestureState& g = gestureState();
  const ButtonState& b = buttonState();
  if (b.hardwareHomePressed || b.controlCenterGesture) {
    g.resetTaps();
    return;
  }
  if (g.tapCount() == 1) {
    // When this class exists, the reachability mode is not consulted.
    if (hostClass(&HostClasses::quillon, "QuillonSpringBoardView")) {
      performSingleTapAction();
    } else {
      id manager = reachabilityManager();
      if (ios::msgSend<bool()>(manager, "reachabilityModeActive"_sel)) {
        // A single tap while reachability is active takes the screen out of it instead.
        ios::msgSend<void()>(manager, "_handleReachabilityActivated"_sel);
      } else {
        performSingleTapAction();
      }
    }
  } else if (g.tapCount() >= 2) {
    // handleTouchUp normally reaches this branch directly at the second lift, calling it with a
    // nil timer.
    runAction(doubleTapAction(actionCode("tactora.double")));
  }
  g.resetTaps();
}

void holdTimerFired(id, SEL, id) {
  GestureState& g = gestureState();
  if (buttonState().hardwareHomePressed) {
    g.resetTaps();
    return;
  }
  // Marks the touch as used up, so its lift counts no tap.
  g.holdTouch();
  if (g.tapCount() == 1) {
    // Tap-then-hold runs only on an unlocked interface.
    if (!uiLocked()) runAction(tapThenHoldAction(actionCode("tactora.onetaphold")));
  } else if (g.tapCount() == 0) {
    runAction(plainHoldAction(actionCode("tactora.tapandhold")));
  }
  g.resetTaps();
}

}  // namespace tactora::TACTORA_NS
