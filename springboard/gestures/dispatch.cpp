#include "springboard/gestures/dispatch.h"

#include "springboard/buttons/assistant.h"
#include "springboard/buttons/button_state.h"
#include "springboard/buttons/home_button.h"
#include "springboard/buttons/lock_button.h"
#include "springboard/gestures/recogniser.h"
#include "springboard/host_classes.h"
#include "springboard/settings/settings_file.h"

namespace tactora::TACTORA_NS {

namespace {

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

}  // namespace

Action doubleTapAction(std::optional<int32_t> code) {
  switch (code.value_or(6)) {
    case 1:
      return Action::AppSwitcher;
    case 2:
      return Action::Sleep;
    case 3:
      return Action::Assistant;
    case 4:
      return Action::Home;
    case 6:
      return Action::Reachability;
    default:
      return Action::None;
  }
}

Action plainHoldAction(std::optional<int32_t> code) {
  switch (code.value_or(1)) {
    case 1:
      return Action::AppSwitcher;
    case 2:
      return Action::Assistant;
    case 3:
      return Action::Sleep;
    case 4:
      return Action::Home;
    case 6:
      return Action::Reachability;
    default:
      return Action::None;
  }
}

Action tapThenHoldAction(std::optional<int32_t> code) {
  switch (code.value_or(2)) {
    case 1:
      return Action::AppSwitcher;
    case 2:
      return Action::Sleep;
    case 3:
      return Action::Assistant;
    case 4:
      return Action::Reachability;
    case 6:
      return Action::Screenshot;
    default:
      return Action::None;
  }
}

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
      ios::msgSend<void(bool)>(shotter, "saveScreenshot:"_sel, true);
      return;
    }
  }
}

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
  g.holdFired = true;
  if (g.tapCount() == 1) {
    if (!uiLocked()) runAction(tapThenHoldAction(actionCode("tactora.onetaphold")));
  } else if (g.tapCount() == 0) {
    runAction(plainHoldAction(actionCode("tactora.tapandhold")));
  }
  g.resetTaps();
}

}  // namespace tactora::TACTORA_NS
