// Lock press clean-ups and the assistant toggle of the iOS 9 plug-in, where the device shows no
// effect: the clean-up only clears a flag, and the assistant's queries are not traced.
#include <gtest/gtest.h>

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

// Fixture for the iOS 9 button tests; calls gathers the names of the stubbed selectors in the
// order they are received, for the tests to compare with an expected list.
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

// The first press comes at the start of the run and the second at 0.5 s, so their clean-ups fall
// due at 2.0 s and 2.5 s; a touch is begun anew before each so that each clean-up is seen on its
// own.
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
  // One nanosecond-scale step short of the due time, so a clean-up that came early would show
  // here.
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

// With supportedAndEnabled answering false, the expected list holds only that query: the toggle
// asks neither for the shared instance nor for the assistant's visibility.
TEST_F(ButtonsState, AnAssistantSwitchedOffIsAskedNothingMore) {
  sb.run([&] {
    Class* a = sb.runtime().defineClass("SBAssistantController", objc_getClass("NSObject"));
    // Defined on the metaclass (a->isa()), so these answer messages sent to the class itself.
    defineMethod<bool()>(a->isa(), "supportedAndEnabled", [this](Id, Sel) {
      calls.push_back("supportedAndEnabled");
      return false;
    });
    defineMethod<Id()>(a->isa(), "sharedInstanceIfExists", [this](Id, Sel) {
      calls.push_back("sharedInstanceIfExists");
      return Id(nullptr);
    });
    defineMethod<bool()>(a->isa(), "isAssistantVisible", [this](Id, Sel) {
      calls.push_back("isAssistantVisible");
      return false;
    });
  });
  inPlugin([&] { tactora::ios9::toggleAssistant(); });
  EXPECT_EQ(calls, (std::vector<std::string>{"supportedAndEnabled"}));
}

}  // namespace
