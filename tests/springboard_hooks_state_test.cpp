// The screenshot, reachability and message hooks of the iOS 9 plug-in on a booted phone, where the
// trace alone does not show them: the flags they raise inside the plug-in, the screenshot's
// delayed clean-up request, and the answers of the reachability class methods.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/message.h"
#include "plugin_fixture.h"
#include "sim_test_support.h"
#include "springboard/gestures/gesture_state.h"
#include "springboard/quickunlock/quick_unlock_state.h"
#include "springboard/settings/settings_file.h"
#include "springboard/settings/settings_state.h"
#include "support/installed_phone.h"

using host::Id;
using host::PDict;
using host::PValue;
using host::Sel;
using host::sel;
using host::send;
using tactora::ios9::GestureState;
using tactora::ios9::QuickUnlockState;

namespace {

// phone() compares its screen argument by content against kSmallScreen only, so kTallScreen or any
// other string boots a 375x667 phone.
constexpr const char* kSmallScreen = "320x568";
constexpr const char* kTallScreen = "375x667";

// An iOS 9 phone with the package installed; `settingsFile` holds the file's bytes (none: no
// file), `extraClasses` the classes other software defines in SpringBoard.
std::unique_ptr<simtest::TestDevice> phone(const std::optional<std::string>& settingsFile = {},
                                           const std::string& screen = kTallScreen,
                                           const std::vector<std::string>& extraClasses = {}) {
  sim::DeviceConfig config = testing_support::phoneConfig();
  // Both screen sizes come from the same test, so "320x568" gives 320 by 568 and every other
  // string gives 375 by 667.
  config.info.screenWidth = screen == kSmallScreen ? 320 : 375;
  config.info.screenHeight = screen == kSmallScreen ? 568 : 667;
  // An empty optional writes nothing at the settings path, so the phone boots with no settings
  // file; a value is written as the file's exact bytes, readable or not.
  if (settingsFile) config.files[tactora::ios9::kSettingsPath] = *settingsFile;
  config.extraClasses = extraClasses;
  return std::make_unique<testing_support::InstalledPhone>(config);
}

// Serialises a dictionary into XML plist bytes, the form phone() writes to the settings path.
std::string settings(PDict d) { return host::toXmlPlist(PValue(std::move(d))); }

// A state struct of the plug-in image loaded into SpringBoard.
template <class T>
T& plugin(simtest::TestDevice& d) {
  // Searches SpringBoard's loaded images by name and reads the state struct from the image named
  // tactora9; if none is loaded, the logic_error fails the calling test.
  for (const auto& image : d.springBoard().images())
    if (image->name == "tactora9") return testing_support::imageState<T>(d.springBoard(), *image);
  throw std::logic_error("tactora9 is not loaded");
}

// The run-time pause, as the per-app suspension posts it.
void pauseFeature(simtest::TestDevice& d) {
  // The flag is checked right after posting, so the run-time pause is in effect before the test's
  // next step.
  d->postDarwin("tactora.disable");
  ASSERT_TRUE(plugin<tactora::ios9::RuntimeSettings>(d).runtimeDisabled);
}

Id reachabilityManagerClass() { return host::objc_getClass("SBReachabilityManager"); }

// ---- Screenshots ----

struct ScreenshotCase {
  const char* name;
  // When true, the sensor's waking touch is registered just before the home-and-lock chord.
  bool wokeBySensor;
  std::vector<std::string> extraClasses;
  // The number of screenshots SpringBoard's state should count after the chord.
  int screenshots;
  // When true, clearBoolean is expected to run exactly once, 0.7 s after the chord; when false, it
  // is expected never to run.
  bool clearBooleanAsked;
};

// gtest prints a parameter with this, so a failure shows the case's name.
void PrintTo(const ScreenshotCase& c, std::ostream* os) { *os << c.name; }

class ScreenshotHook : public ::testing::TestWithParam<ScreenshotCase> {};

TEST_P(ScreenshotHook, DropsAWakingTouchsShotAndAsksForTheCleanUpOnlyWithoutActivator) {
  const ScreenshotCase& c = GetParam();
  auto d = phone({}, kTallScreen, c.extraClasses);
  // Note when the screenshot object's own clearBoolean runs.
  std::vector<int64_t> clearedAt;
  // Holds the original clearBoolean, which the hook calls after noting the time, so SpringBoard's
  // own behaviour still runs.
  host::Slot<void()> added;
  d->inSpringBoard([&] {
    host::hookMessage<void()>(
        host::objc_getClass("SBScreenShotter"), sel("clearBoolean"),
        [&](Id self, Sel cmd) {
          clearedAt.push_back((*d)->now_ns());
          added(self, cmd);
        },
        added);
  });
  d->advance(1);
  if (c.wokeBySensor) plugin<GestureState>(*d).quickWakeTouch();
  // All four presses happen at this same instant, so the clean-up time is measured from it: a
  // chord at t is expected to be followed by clearBoolean at t + 0.7 s.
  const int64_t chord_ns = (*d)->now_ns();
  (*d)->homeButton(true);
  (*d)->lockButton(true);
  (*d)->lockButton(false);
  (*d)->homeButton(false);
  // Two seconds covers the 0.7 s delay, so a clean-up that is asked for has already run when the
  // checks are made.
  d->advance(2);

  EXPECT_EQ((*d)->state().screenshots, c.screenshots);
  const std::vector<int64_t> expected =
      c.clearBooleanAsked ? std::vector<int64_t>{chord_ns + host::secondsToNs(0.7)}
                          : std::vector<int64_t>{};
  // The comparison is of whole vectors, so it catches a second call as well as one at the wrong
  // time.
  EXPECT_EQ(clearedAt, expected);
}

// Activator counts as present only when both LAEvent and LAActivator are defined; with only one of
// them, the clean-up is still asked for. A waking touch gives no screenshot and no clean-up, with
// or without Activator.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenshotHook,
    ::testing::Values(ScreenshotCase{"withoutActivator", false, {}, 1, true},
                      ScreenshotCase{"onlyLAEvent", false, {"LAEvent"}, 1, true},
                      ScreenshotCase{"onlyLAActivator", false, {"LAActivator"}, 1, true},
                      ScreenshotCase{"withActivator", false, {"LAEvent", "LAActivator"}, 1, false},
                      ScreenshotCase{"wakingTouch", true, {}, 0, false},
                      ScreenshotCase{
                          "wakingTouchWithActivator", true, {"LAEvent", "LAActivator"}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Reachability ----

struct SupportedCase {
  const char* name;
  std::string screen;
  std::optional<std::string> settingsFile;
  // When true, the boot answer goes unchecked because the pause comes after boot; only the answer
  // asked for later counts.
  bool paused;  // "tactora.disable" before asking again
  bool supported;
};

void PrintTo(const SupportedCase& c, std::ostream* os) { *os << c.name; }

class ReachabilitySupported : public ::testing::TestWithParam<SupportedCase> {};

TEST_P(ReachabilitySupported, OnlyTheMasterSwitchLetsSpringBoardAnswer) {
  const SupportedCase& c = GetParam();
  auto d = phone(c.settingsFile, c.screen);
  // SpringBoard asks once at boot and enables reachability with the answer.
  if (c.paused) {
    pauseFeature(*d);
  } else {
    EXPECT_EQ((*d)->state().reachabilityEnabled, c.supported);
  }
  // The class method is asked again inside SpringBoard, after boot or after the pause, and must
  // give the same answer as at boot.
  EXPECT_EQ(d->inSpringBoard([] {
    return send<bool()>(reachabilityManagerClass(), sel("reachabilitySupported"));
  }),
            c.supported);
}

// Only tactora_enabled set to false on the small screen gives false. The integer 1 counts as on; a
// missing file, a file without the key and an unreadable file all count as on. The tall screen and
// the run-time pause both still give true.
INSTANTIATE_TEST_SUITE_P(
    Settings, ReachabilitySupported,
    ::testing::Values(SupportedCase{"noFileSmallScreen", kSmallScreen, std::nullopt, false, true},
                      SupportedCase{"switchedOnSmallScreen", kSmallScreen,
                                    settings({{"tactora_enabled", PValue(true)}}), false, true},
                      SupportedCase{"switchedOnAsIntegerSmallScreen", kSmallScreen,
                                    settings({{"tactora_enabled", PValue(1)}}), false, true},
                      SupportedCase{"switchedOffSmallScreen", kSmallScreen,
                                    settings({{"tactora_enabled", PValue(false)}}), false, false},
                      SupportedCase{"switchedOffTallScreen", kTallScreen,
                                    settings({{"tactora_enabled", PValue(false)}}), false, true},
                      SupportedCase{"otherKeysOnlySmallScreen", kSmallScreen,
                                    settings({{"vibrate", PValue(false)}}), false, true},
                      SupportedCase{"unreadableFileSmallScreen", kSmallScreen,
                                    std::string("not a plist"), false, true},
                      SupportedCase{"pausedAtRunTimeSmallScreen", kSmallScreen, std::nullopt, true,
                                    true}),
    [](const auto& info) { return std::string(info.param.name); });

// The loop runs twice to show that every fetch switches reachability on, not only the first one.
TEST(ReachabilityManager, EveryFetchSwitchesReachabilityOnEvenWithTheFeatureOff) {
  auto d = phone(settings({{"tactora_enabled", PValue(false)}}), kSmallScreen);
  EXPECT_FALSE((*d)->state().reachabilityEnabled) << "SpringBoard's own answer at boot";
  pauseFeature(*d);
  for (int fetch = 0; fetch < 2; ++fetch) {
    Id first = d->inSpringBoard([] {
      Id manager = send<Id()>(reachabilityManagerClass(), sel("sharedInstance"));
      // Reachability is switched off by hand and this is asserted, so that turning it back on can
      // only come from the next sharedInstance fetch.
      send<void(bool)>(manager, sel("setReachabilityEnabled:"), false);
      return manager;
    });
    ASSERT_FALSE((*d)->state().reachabilityEnabled);
    Id again = d->inSpringBoard(
        [] { return send<Id()>(reachabilityManagerClass(), sel("sharedInstance")); });
    EXPECT_EQ(again, first) << "SpringBoard's own manager is answered";
    EXPECT_TRUE((*d)->state().reachabilityEnabled) << "fetch " << fetch;
  }
}

// ---- Incoming messages ----

TEST(IncomingMessage, EveryMessageIsNotedAndStillReachesSpringBoard) {
  // The feature is switched off and paused, so the flag is shown to rise whether or not the
  // feature is on.
  auto d = phone(settings({{"tactora_enabled", PValue(false)}}));
  pauseFeature(*d);
  ASSERT_FALSE(plugin<QuickUnlockState>(*d).incomingMessageFlag);
  (*d)->incomingMessage(false);
  EXPECT_TRUE(plugin<QuickUnlockState>(*d).incomingMessageFlag);
  EXPECT_EQ(d->count("message"), 1u);

  // The hook never lowers the flag itself; SpringBoard still lights a dark screen for a message.
  (*d)->screenOff();
  (*d)->incomingMessage(true);
  EXPECT_TRUE(plugin<QuickUnlockState>(*d).incomingMessageFlag);
  EXPECT_EQ(d->count("message"), 2u);
  EXPECT_TRUE((*d)->state().screenOn);
}

}  // namespace
