// The runtime settings of the SpringBoard plug-in (its iOS 9 build), where no effect on the
// device shows them: the converted values after start-up and after reloads.
#include "springboard/settings/runtime_settings.h"

#include <gtest/gtest.h>

#include "host/foundation.h"
#include "host/notify.h"
#include "host/process.h"
#include "host/services.h"
#include "host/world.h"
#include "plugin_fixture.h"
#include "springboard/quickunlock/quick_unlock_state.h"
#include "springboard/settings/settings_file.h"

using namespace host;
using tactora::ios9::QuickUnlockState;

namespace {

// Each test writes the settings file into the simulated world, starts the plug-in and reads the
// values it converted through state<RuntimeSettings>().
class RuntimeSettings : public testing_support::PluginFixture {
 protected:
  void writeSettings(const PDict& d) {
    // Because this is a void helper, a failed ASSERT_TRUE returns only from the helper. The test
    // goes on, and the write failure is reported.
    ASSERT_TRUE(world.root().writeAtomically(tactora::ios9::kSettingsPath, toXmlPlist(PValue(d))));
  }
  void start() {
    inPlugin([] { tactora::ios9::loadStartupSettings(); });
  }
  // settings() returns a reference to the plug-in's state, so reads made after a post see what the
  // reload changed.
  tactora::ios9::RuntimeSettings& settings() { return state<tactora::ios9::RuntimeSettings>(); }
  bool featureOn() {
    return inPlugin([] { return tactora::ios9::featureOn(); });
  }
  // A post from elsewhere, delivered through SpringBoard's run loop.
  void post(const char* name) {
    // notify_post is called from inside SpringBoard's run, and the world then runs until the
    // current simulated time. This lets the posted notification's handlers finish before the test
    // reads any value.
    sb.run([&] { notify_post(name); });
    world.runUntil(world.now_ns());
  }
};

TEST_F(RuntimeSettings, StartWithoutAFileGivesTheDefaults) {
  start();
  EXPECT_FALSE(settings().vibrationDisabled);
  // With no file, intensity defaults to 40 and the tap window to 0.2 seconds.
  EXPECT_EQ(settings().vibrationIntensity, 40.0f);
  EXPECT_FALSE(settings().quickUnlockOrWake);
  EXPECT_EQ(settings().tapWindow_s, 0.2);
  // Start-up leaves cachedSettings null; only a reload fills it.
  EXPECT_FALSE(settings().cachedSettings != nullptr);
  EXPECT_FALSE(settings().runtimeDisabled);
}

// One file's contents, together with the values start-up should convert it to.
struct StartCase {
  const char* name;
  PDict file;
  bool vibrationDisabled;
  float intensity;
  bool quick;
  double tapWindow_s;
};

// The case's name stands for it in test names: the default would print its bytes, addresses
// that change from build to build.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartValues : public RuntimeSettings, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartValues, AreConvertedFromTheFile) {
  const StartCase& c = GetParam();
  writeSettings(c.file);
  start();
  EXPECT_EQ(settings().vibrationDisabled, c.vibrationDisabled);
  EXPECT_EQ(settings().vibrationIntensity, c.intensity);
  EXPECT_EQ(settings().quickUnlockOrWake, c.quick);
  EXPECT_EQ(settings().tapWindow_s, c.tapWindow_s);
  // Even when a file exists, start-up reads it without keeping a copy.
  EXPECT_FALSE(settings().cachedSettings != nullptr) << "start-up keeps no copy";
}

// The "vibrate" key is inverted into vibrationDisabled, and an integer 0 counts as false. Either
// quick key alone sets quickUnlockOrWake. The slider is read as a float, widened, and capped at
// 0.5 on start: 0.8 gives 0.5, and 0.5 stays 0.5. A value of the wrong kind replaces the default
// with false or 0: a date intensity gives 0 and a data slider gives a 0.0 window.
INSTANTIATE_TEST_SUITE_P(
    Files, StartValues,
    ::testing::Values(
        StartCase{"empty", {}, false, 40.0f, false, 0.2},
        StartCase{"vibrateOff", {{"vibrate", PValue(false)}}, true, 40.0f, false, 0.2},
        StartCase{"vibrateAsInteger", {{"vibrate", PValue(0)}}, true, 40.0f, false, 0.2},
        StartCase{"intensity", {{"tactora.intensity", PValue(75.5)}}, false, 75.5f, false, 0.2},
        StartCase{"onlyQuickWake", {{"quickwake", PValue(true)}}, false, 40.0f, true, 0.2},
        StartCase{"onlyQuickUnlock",
                  {{"quickunlock", PValue(true)}, {"quickwake", PValue(false)}},
                  false,
                  40.0f,
                  true,
                  0.2},
        StartCase{"bothQuickOff",
                  {{"quickunlock", PValue(false)}, {"quickwake", PValue(false)}},
                  false,
                  40.0f,
                  false,
                  0.2},
        // Widened from the 32-bit reading, so not exactly 0.3 in 64 bits.
        StartCase{
            "slider03", {{"doubletap.slider", PValue(0.3)}}, false, 40.0f, false, double(0.3f)},
        StartCase{
            "slider08CappedAtStart", {{"doubletap.slider", PValue(0.8)}}, false, 40.0f, false, 0.5},
        StartCase{
            "sliderExactlyHalf", {{"doubletap.slider", PValue(0.5)}}, false, 40.0f, false, 0.5},
        // Values of a kind that answers no number readings read as false or 0, and stop nothing.
        StartCase{"vibrateAsData", {{"vibrate", PValue(PData{{1}})}}, true, 40.0f, false, 0.2},
        StartCase{"intensityAsDate",
                  {{"tactora.intensity", PValue(PDate{5.0})}},
                  false,
                  0.0f,
                  false,
                  0.2},
        StartCase{"quickUnlockAsList",
                  {{"quickunlock", PValue(PArray{PValue(true)})}},
                  false,
                  40.0f,
                  false,
                  0.2},
        StartCase{
            "sliderAsData", {{"doubletap.slider", PValue(PData{{5}})}}, false, 40.0f, false, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// A reload of an empty file gives intensity 60, while start-up gave 40. The 0.8 slider is not
// capped on reload and reads as the float 0.8 widened.
TEST_F(RuntimeSettings, ReloadUsesItsOwnDefaultsAndNoCap) {
  writeSettings({});
  start();
  EXPECT_EQ(settings().vibrationIntensity, 40.0f);
  // This first reload is what creates the kept copy, cachedSettings.
  post("tc8_setting_updated");
  EXPECT_EQ(settings().vibrationIntensity, 60.0f);
  ASSERT_TRUE(settings().cachedSettings != nullptr);
  writeSettings({{"doubletap.slider", PValue(0.8)}, {"vibrate", PValue(false)}});
  post("tc8_setting_updated");
  EXPECT_EQ(settings().tapWindow_s, double(0.8f));
  EXPECT_TRUE(settings().vibrationDisabled);
}

// The file sets intensity 10, quick unlock on and the feature off. After the file is removed, only
// the copy answers until the next reload.
TEST_F(RuntimeSettings, AReloadThatFindsNoFileKeepsTheValuesAndDropsTheCopy) {
  writeSettings({{"tactora.intensity", PValue(10)},
                 {"quickunlock", PValue(true)},
                 {"tactora_enabled", PValue(false)}});
  start();
  post("tc8_setting_updated");
  ASSERT_TRUE(settings().cachedSettings != nullptr);
  EXPECT_FALSE(featureOn());
  ASSERT_TRUE(world.root().remove(tactora::ios9::kSettingsPath));
  EXPECT_FALSE(featureOn()) << "the kept copy still answers";
  // A reload that finds no file drops the copy but keeps the values converted earlier: 10 and
  // quick on.
  post("tc8_setting_updated");
  EXPECT_FALSE(settings().cachedSettings != nullptr);
  EXPECT_EQ(settings().vibrationIntensity, 10.0f);
  EXPECT_TRUE(settings().quickUnlockOrWake);
  EXPECT_TRUE(featureOn()) << "the absent file counts as on";
}

// Before any reload there is no copy, so featureOn reads the file at each call. After a reload,
// the copy fixes the answer until the next reload.
TEST_F(RuntimeSettings, AtUseLookUpsSeeTheKeptCopyUntilTheNextReload) {
  start();
  EXPECT_TRUE(featureOn());
  writeSettings({{"tactora_enabled", PValue(false)}});
  EXPECT_FALSE(featureOn()) << "without a copy, each look-up reads the file";
  post("tc8_setting_updated");
  writeSettings({{"tactora_enabled", PValue(true)}});
  EXPECT_FALSE(featureOn()) << "a write without notification is not seen";
  post("tc8_setting_updated");
  EXPECT_TRUE(featureOn());
}

TEST_F(RuntimeSettings, AReloadWithBothQuickKeysOffReleasesTheHeldAssertion) {
  writeSettings({{"quickwake", PValue(true)}});
  start();
  // A window opened as the screen went dark: the assertion and the timer that would end it.
  QuickUnlockState& quick = state<QuickUnlockState>();
  // The window's assertion is held in the simulated power service, which the test counts below.
  inPlugin([&] { quick.openWindow(nullptr, 7200.0); });
  ASSERT_NE(quick.powerAssertionID(), 0u);
  // With quick unlock off but quick wake still on, the reload keeps the assertion.
  writeSettings({{"quickunlock", PValue(false)}, {"quickwake", PValue(true)}});
  post("tc8_setting_updated");
  EXPECT_NE(quick.powerAssertionID(), 0u) << "quick wake alone keeps it";
  EXPECT_EQ(world.power().held().size(), 1u);
  // This file omits quickwake, so both quick keys are off, and the reload releases the assertion
  // and leaves the power service holding nothing.
  writeSettings({{"quickunlock", PValue(false)}});
  post("tc8_setting_updated");
  EXPECT_EQ(quick.powerAssertionID(), 0u);
  EXPECT_TRUE(world.power().held().empty());
}

// Two disable posts followed by one enable leave the feature enabled, so the posts set a flag
// rather than a count.
TEST_F(RuntimeSettings, TheDisableSwitchIsAFlagNotACounter) {
  start();
  post("tactora.disable");
  post("tactora.disable");
  EXPECT_TRUE(settings().runtimeDisabled);
  post("tactora.enable");
  EXPECT_FALSE(settings().runtimeDisabled);
}

TEST_F(RuntimeSettings, ObserversAreRegisteredInTheirOrder) {
  start();
  // The order is read from the world's trace, taking each CFNotificationCenterAddObserver record's
  // "name" argument in the order it was recorded.
  std::vector<std::string> names;
  for (const auto& r : world.trace().records())
    if (r.op == "CFNotificationCenterAddObserver") names.push_back(r.args["name"]);
  EXPECT_EQ(names,
            (std::vector<std::string>{"tactora.enable", "tactora.disable", "tc8_setting_updated"}));
}

}  // namespace
