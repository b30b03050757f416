#include "springboard/gestures/dispatch.h"

#include "host/message.h"
#include "host/runtime.h"
#include "springboard/buttons/assistant.h"
#include "springboard/buttons/home_button.h"
#include "springboard/buttons/lock_button.h"
#include "springboard/gestures/recogniser.h"
#include "springboard/settings/settings_file.h"

namespace tactora::TACTORA_NS {

namespace {

std::optional<int32_t> actionCode(const PluginState& s, const char* key) {
  auto v = currentSetting(s, key);
  if (!v) return std::nullopt;
  return host::intValue(*v);
}

Id reachabilityManager(PluginState& s) {
  return host::send<Id()>(cachedClass(s.reachabilityManagerClass, "SBReachabilityManager"),
                          host::sel("sharedInstance"));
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

void runAction(PluginState& s, Action action) {
  switch (action) {
    case Action::None:
      return;
    case Action::Home:
      pressHomeButton(s);
      return;
    case Action::AppSwitcher: {
      Id app = host::send<Id()>(cachedClass(s.uiApplicationClass, "UIApplication"),
                                host::sel("sharedApplication"));
      host::send<void()>(app, host::sel("handleMenuDoubleTap"));
      return;
    }
    case Action::Sleep:
      pressLockButton(s);
      return;
    case Action::Assistant:
      toggleAssistant(s);
      return;
    case Action::Reachability:
      host::send<void()>(reachabilityManager(s), host::sel("_handleReachabilityActivated"));
      return;
    case Action::Screenshot: {
      Id shotter = host::send<Id()>(cachedClass(s.screenShotterClass, "SBScreenShotter"),
                                    host::sel("sharedInstance"));
      host::send<void(bool)>(shotter, host::sel("saveScreenshot:"), true);
      return;
    }
  }
}

void performSingleTapAction(PluginState& s) {
  const std::optional<int32_t> code = actionCode(s, "tactora.single");
  if (!code || *code == 1) {
    pressHomeButton(s);
  } else if (*code == 2) {
    if (!uiLocked(s)) pressHomeButton(s);
  }
}

void tapTimerFired(PluginState& s, Id, Sel, Id) {
  if (s.hardwareHomePressed || s.controlCenterGesture) {
    s.tapCount = 0;
    return;
  }
  if (s.tapCount == 1) {
    if (cachedClass(s.quillonClass, "QuillonSpringBoardView")) {
      performSingleTapAction(s);
    } else {
      Id manager = reachabilityManager(s);
      if (host::send<bool()>(manager, host::sel("reachabilityModeActive"))) {
        // A single tap while reachability is active takes the screen out of it instead.
        host::send<void()>(manager, host::sel("_handleReachabilityActivated"));
      } else {
        performSingleTapAction(s);
      }
    }
  } else if (s.tapCount >= 2) {
    runAction(s, doubleTapAction(actionCode(s, "tactora.double")));
  }
  s.tapCount = 0;
}

void holdTimerFired(PluginState& s, Id, Sel, Id) {
  if (s.hardwareHomePressed) {
    s.tapCount = 0;
    return;
  }
  s.holdFired = true;
  if (s.tapCount == 1) {
    if (!uiLocked(s)) runAction(s, tapThenHoldAction(actionCode(s, "tactora.onetaphold")));
  } else if (s.tapCount == 0) {
    runAction(s, plainHoldAction(actionCode(s, "tactora.tapandhold")));
  }
  s.tapCount = 0;
}

}  // namespace tactora::TACTORA_NS
