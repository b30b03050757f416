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
#include "springboard/settings/settings_file.h"

using namespace host;
using tactora::ios9::PluginState;

namespace {

class RuntimeSettings : public testing_support::PluginFixture {
 protected:
  void writeSettings(const PDict& d) {
    ASSERT_TRUE(world.root().writeAtomically(tactora::ios9::kSettingsPath, toXmlPlist(PValue(d))));
  }
  void start() {
    ContextScope scope(&sb, &image);
    tactora::ios9::loadStartupSettings(s);
  }
  // A post from elsewhere, delivered through SpringBoard's run loop.
  void post(const char* name) {
    sb.run([&] { notify_post(name); });
    world.runUntil(world.now_ns());
  }
};

TEST_F(RuntimeSettings, StartWithoutAFileGivesTheDefaults) {
  start();
  EXPECT_FALSE(s.vibrationDisabled);
  EXPECT_EQ(s.vibrationIntensity, 40.0f);
  EXPECT_FALSE(s.quickUnlockOrWake);
  EXPECT_EQ(s.tapWindow_s, 0.2);
  EXPECT_FALSE(s.cachedSettings.has_value());
  EXPECT_FALSE(s.runtimeDisabled);
}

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
  EXPECT_EQ(s.vibrationDisabled, c.vibrationDisabled);
  EXPECT_EQ(s.vibrationIntensity, c.intensity);
  EXPECT_EQ(s.quickUnlockOrWake, c.quick);
  EXPECT_EQ(s.tapWindow_s, c.tapWindow_s);
  EXPECT_FALSE(s.cachedSettings.has_value()) << "start-up keeps no copy";
}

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
            "sliderExactlyHalf", {{"doubletap.slider", PValue(0.5)}}, false, 40.0f, false, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RuntimeSettings, ReloadUsesItsOwnDefaultsAndNoCap) {
  writeSettings({});
  start();
  EXPECT_EQ(s.vibrationIntensity, 40.0f);
  post("tc8_setting_updated");
  EXPECT_EQ(s.vibrationIntensity, 60.0f);
  ASSERT_TRUE(s.cachedSettings.has_value());
  writeSettings({{"doubletap.slider", PValue(0.8)}, {"vibrate", PValue(false)}});
  post("tc8_setting_updated");
  EXPECT_EQ(s.tapWindow_s, double(0.8f));
  EXPECT_TRUE(s.vibrationDisabled);
}

TEST_F(RuntimeSettings, AReloadThatFindsNoFileKeepsTheValuesAndDropsTheCopy) {
  writeSettings({{"tactora.intensity", PValue(10)},
                 {"quickunlock", PValue(true)},
                 {"tactora_enabled", PValue(false)}});
  start();
  post("tc8_setting_updated");
  ASSERT_TRUE(s.cachedSettings.has_value());
  EXPECT_FALSE(tactora::ios9::featureOn(s));
  ASSERT_TRUE(world.root().remove(tactora::ios9::kSettingsPath));
  EXPECT_FALSE(sb.run([&] { return tactora::ios9::featureOn(s); }))
      << "the kept copy still answers";
  post("tc8_setting_updated");
  EXPECT_FALSE(s.cachedSettings.has_value());
  EXPECT_EQ(s.vibrationIntensity, 10.0f);
  EXPECT_TRUE(s.quickUnlockOrWake);
  EXPECT_TRUE(sb.run([&] { return tactora::ios9::featureOn(s); }))
      << "the absent file counts as on";
}

TEST_F(RuntimeSettings, AtUseLookUpsSeeTheKeptCopyUntilTheNextReload) {
  start();
  EXPECT_TRUE(sb.run([&] { return tactora::ios9::featureOn(s); }));
  writeSettings({{"tactora_enabled", PValue(false)}});
  EXPECT_FALSE(sb.run([&] { return tactora::ios9::featureOn(s); }))
      << "without a copy, each look-up reads the file";
  post("tc8_setting_updated");
  writeSettings({{"tactora_enabled", PValue(true)}});
  EXPECT_FALSE(sb.run([&] { return tactora::ios9::featureOn(s); }))
      << "a write without notification is not seen";
  post("tc8_setting_updated");
  EXPECT_TRUE(sb.run([&] { return tactora::ios9::featureOn(s); }));
}

TEST_F(RuntimeSettings, AReloadWithBothQuickKeysOffReleasesTheHeldAssertion) {
  writeSettings({{"quickwake", PValue(true)}});
  start();
  sb.run([&] {
    IOPMAssertionCreateWithDescription("NoIdleSleepAssertion", "Tactora", "", "", nullptr, 0,
                                       nullptr, &s.powerAssertionID);
  });
  ASSERT_NE(s.powerAssertionID, 0u);
  writeSettings({{"quickunlock", PValue(false)}, {"quickwake", PValue(true)}});
  post("tc8_setting_updated");
  EXPECT_NE(s.powerAssertionID, 0u) << "quick wake alone keeps it";
  EXPECT_EQ(world.power().held().size(), 1u);
  writeSettings({{"quickunlock", PValue(false)}});
  post("tc8_setting_updated");
  EXPECT_EQ(s.powerAssertionID, 0u);
  EXPECT_TRUE(world.power().held().empty());
}

TEST_F(RuntimeSettings, TheDisableSwitchIsAFlagNotACounter) {
  start();
  post("tactora.disable");
  post("tactora.disable");
  EXPECT_TRUE(s.runtimeDisabled);
  post("tactora.enable");
  EXPECT_FALSE(s.runtimeDisabled);
}

TEST_F(RuntimeSettings, ObserversAreRegisteredInTheirOrder) {
  start();
  std::vector<std::string> names;
  for (const auto& r : world.trace().records())
    if (r.op == "CFNotificationCenterAddObserver") names.push_back(r.args["name"]);
  EXPECT_EQ(names,
            (std::vector<std::string>{"tactora.enable", "tactora.disable", "tc8_setting_updated"}));
}

}  // namespace
