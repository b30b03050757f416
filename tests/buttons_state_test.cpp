// Lock press clean-ups and the assistant toggle of the iOS 9 plug-in on a SpringBoard stand-in: the
// clean-up only clears a flag, and the toggle is met with an assistant the simulated phone cannot
// make (one switched off after its controller was made).
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "host/foundation.h"
#include "host/process.h"
#include "host/world.h"
#include "plugin_fixture.h"
#include "springboard/buttons/assistant.h"
#include "springboard/buttons/lock_button.h"
#include "springboard/gestures/gesture_state.h"

using namespace host;
using tactora::ios9::GestureState;

namespace {

class ButtonsState : public testing_support::PluginFixture {
 protected:
  std::vector<std::string> calls;

  // A SpringBoard stand-in that only notes what it is asked.
  void defineApplication() {
    sb.run([&] {
      Class* app = sb.runtime().defineClass("SpringBoard", objc_getClass("UIApplication"));
      for (const char* name : {"_lockButtonDown:fromSource:", "_lockButtonUp:fromSource:"})
        defineMethod<void(Id, int64_t)>(
            app, name, [this, name](Id, Sel, Id, int64_t) { calls.push_back(name); });
      defineMethod<void()>(app, "clearMenuButtonTimer",
                           [this](Id, Sel) { calls.push_back("clearMenuButtonTimer"); });
      setSharedApplication(sb, send<Id()>(send<Id()>(app, sels::alloc()), sels::init()));
    });
  }
};

TEST_F(ButtonsState, EachLockPressClearsTheTouchTwoSecondsLater) {
  defineApplication();
  inPlugin([&] { tactora::ios9::pressLockButton(); });
  world.runUntil(secondsToNs(0.5));
  inPlugin([&] { tactora::ios9::pressLockButton(); });
  EXPECT_EQ(
      calls,
      (std::vector<std::string>{
          "_lockButtonDown:fromSource:", "_lockButtonUp:fromSource:", "clearMenuButtonTimer",
          "_lockButtonDown:fromSource:", "_lockButtonUp:fromSource:", "clearMenuButtonTimer"}));
  GestureState& g = state<GestureState>();
  g.beginTouch();
  world.runUntil(secondsToNs(1.999));
  EXPECT_TRUE(g.touchActive());
  world.runUntil(secondsToNs(2.0));
  EXPECT_FALSE(g.touchActive()) << "the first press's clean-up";
  g.beginTouch();
  world.runUntil(secondsToNs(2.499));
  EXPECT_TRUE(g.touchActive());
  world.runUntil(secondsToNs(2.5));
  EXPECT_FALSE(g.touchActive()) << "the second press has its own clean-up";
}

// SpringBoard's assistant as the toggle meets it: whether the user has it switched on, the
// controller it keeps once made (it stays when the user switches the assistant off later), and
// whether its view shows.
struct AssistantCase {
  const char* name;
  bool switchedOn;
  bool controllerMade;
  bool shownBefore;
  bool shownAfter;
};
void PrintTo(const AssistantCase& c, std::ostream* os) { *os << c.name; }

class AssistantToggle : public testing_support::PluginFixture,
                        public ::testing::WithParamInterface<AssistantCase> {
 protected:
  bool shown = false;

  void defineAssistant(const AssistantCase& c) {
    shown = c.shownBefore;
    sb.run([&] {
      Class* a = sb.runtime().defineClass("SBAssistantController", objc_getClass("NSObject"));
      const bool on = c.switchedOn;
      defineMethod<bool()>(a->isa(), "supportedAndEnabled", [on](Id, Sel) { return on; });
      defineMethod<bool()>(a->isa(), "isAssistantVisible", [this](Id, Sel) { return shown; });
      defineMethod<bool(int64_t, int64_t, void*)>(
          a, "activatePluginForEvent:eventSource:context:",
          [this](Id, Sel, int64_t, int64_t, void*) { return shown = true; });
      defineMethod<void(int64_t)>(
          a, "dismissAssistantViewIfNecessary:", [this](Id, Sel, int64_t) { shown = false; });
      Id controller =
          c.controllerMade ? send<Id()>(send<Id()>(a, sels::alloc()), sels::init()) : Id(nullptr);
      defineMethod<Id()>(a->isa(), "sharedInstanceIfExists",
                         [controller](Id, Sel) { return controller; });
    });
  }
};

TEST_P(AssistantToggle, OpensAHiddenAssistantDismissesAShownOneAndLeavesOneSwitchedOffAlone) {
  const AssistantCase& c = GetParam();
  defineAssistant(c);
  inPlugin([&] { tactora::ios9::toggleAssistant(); });
  EXPECT_EQ(shown, c.shownAfter);
}

INSTANTIATE_TEST_SUITE_P(
    States, AssistantToggle,
    ::testing::Values(AssistantCase{"HiddenOpens", true, true, false, true},
                      AssistantCase{"ShownIsDismissed", true, true, true, false},
                      AssistantCase{"SwitchedOffStaysHidden", false, true, false, false},
                      AssistantCase{"SwitchedOffWhileShownStaysShown", false, true, true, true},
                      AssistantCase{"NoControllerYet", true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
