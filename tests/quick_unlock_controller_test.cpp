// The iOS 8 plug-in's quick unlock controller against a stand-in monitor, for what the simulated
// SpringBoard never shows: a message pending while the screen is dark, and a monitor that keeps
// no `_screenIsOff`, which counts as lit, so that the controller never wakes anything there.
#include "springboard/quickunlock/quick_unlock_controller.h"

#include <gtest/gtest.h>

#include "host/foundation.h"
#include "host/process.h"
#include "host/world.h"
#include "plugin_fixture.h"
#include "springboard/gestures/gesture_state.h"
#include "springboard/quickunlock/quick_unlock_state.h"
#include "springboard/settings/settings_state.h"
#include "temp_root.h"

using namespace host;
using tactora::ios8::GestureState;
using tactora::ios8::QuickUnlockState;
using tactora::ios8::RuntimeSettings;
using testing_support::imageState;

namespace {

struct Case {
  const char* name;
  bool hasScreenIsOff;
  bool screenIsOff;
  int64_t code;
  bool messagePending;
  bool wakes;
};

// The case's name stands for it in test names: the default would print its bytes, addresses
// that change from build to build.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class QuickUnlockController : public ::testing::TestWithParam<Case> {
 protected:
  testing_support::TempRoot root;
  World world{DeviceInfo{}, root.path()};
  Process& sb = world.addProcess("SpringBoard", "com.apple.springboard");
  ImageInstance image{"tactora8", "/Library/MobileSubstrate/DynamicLibraries/tactora8.dylib", &sb};
  GestureState& gesture = imageState<GestureState>(sb, image);
  std::vector<std::string> calls;

  void defineSpringBoard(bool hasScreenIsOff, bool screenIsOff) {
    sim::addSpringBoardPrivateLibraries(sb, {});
    sb.run([&] {
      Runtime& rt = sb.runtime();
      Class* monitorClass = rt.defineClass("SBUIBiometricEventMonitor", objc_getClass("NSObject"));
      Ivar ivar = hasScreenIsOff ? monitorClass->addIvar<bool>("_screenIsOff") : nullptr;
      Id monitor = rt.createInstance(monitorClass);
      if (ivar) ivarRef<bool>(monitor, ivar) = screenIsOff;
      defineMethod<Id()>(monitorClass->isa(), "sharedInstance",
                         [monitor](Id, Sel) { return monitor; });
      Class* app = rt.defineClass("SpringBoard", objc_getClass("UIApplication"));
      for (const char* name : {"lockButtonDown:", "lockButtonUp:"})
        defineMethod<void(Id)>(app, name, [this, name](Id, Sel, Id) { calls.push_back(name); });
      defineMethod<void()>(app, "clearMenuButtonTimer",
                           [this](Id, Sel) { calls.push_back("clearMenuButtonTimer"); });
      setSharedApplication(sb, rt.createInstance(app));
    });
  }
};

TEST_P(QuickUnlockController, WakesOnlyAFingerPlacedOnADarkScreen) {
  const Case& c = GetParam();
  defineSpringBoard(c.hasScreenIsOff, c.screenIsOff);
  imageState<RuntimeSettings>(sb, image).vibrationDisabled = true;
  imageState<QuickUnlockState>(sb, image).incomingMessageFlag = c.messagePending;
  gesture.beginTouch();
  ContextScope scope(&sb, &image);
  Id controller = tactora::ios8::makeQuickUnlockController();
  ASSERT_NE(controller, nullptr);
  send<void(Id, int64_t)>(controller, sel("biometricEventMonitor:handleBiometricEvent:"), nullptr,
                          c.code);
  if (c.wakes) {
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "lockButtonDown:", "lockButtonUp:", "clearMenuButtonTimer"}));
    // The same touch reaches the trigger: there it must start no gesture, and the lock screen's
    // match is still awaited.
    EXPECT_TRUE(gesture.wokeBySensor());
    EXPECT_TRUE(gesture.unlockPending());
    EXPECT_FALSE(gesture.touchActive());
  } else {
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(gesture.wokeBySensor());
    EXPECT_FALSE(gesture.unlockPending());
    EXPECT_TRUE(gesture.touchActive());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Events, QuickUnlockController,
    ::testing::Values(Case{"PlacedOnADarkScreen", true, true, 1, false, true},
                      Case{"PlacedWithAMessagePending", true, true, 1, true, false},
                      Case{"MonitorWithoutScreenState", false, false, 1, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
