// The simulated device as a whole: its processes and their start-up, plug-in loading, incoming
// messages, the settings pane, Darwin posts, apps, the control center and determinism.
#include <gtest/gtest.h>
#include <ios/corefoundation.h>
#include <ios/dlfcn.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>

#include "host/message.h"
#include "host/notify.h"
#include "host/services.h"
#include "sim/settings_app.h"
#include "sim_test_support.h"

namespace {

using host::Id;
using host::Sel;
using host::sel;
using host::send;
using simtest::configFor;
using simtest::TestDevice;

// One set of vibrator symbols left out of the device's exports, with a name for the test output.
struct VibratorCase {
  const char* name;
  std::vector<std::string> missing;
};
void PrintTo(const VibratorCase& c, std::ostream* os) { *os << c.name; }

class SimBoot : public ::testing::TestWithParam<VibratorCase> {};
// All exported, only the play function left out, or both left out.
INSTANTIATE_TEST_SUITE_P(
    Vibrator, SimBoot,
    ::testing::Values(VibratorCase{"AllExported", {}},
                      VibratorCase{"PlayMissing", {"FigVibratorPlayVibrationWithDictionary"}},
                      VibratorCase{
                          "BothMissing",
                          {"FigVibratorInitialize", "FigVibratorPlayVibrationWithDictionary"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The device starts three processes in this order, and only mediaserverd and SpringBoard find the
// vibrator functions.
TEST_P(SimBoot, StartsTheProcessesInOrderAndTheMediaServerAndSpringBoardHaveTheVibrator) {
  auto config = configFor("9.3.5");
  config.missingSymbols = GetParam().missing;
  TestDevice d(config);
  const auto& processes = d->world().processes();
  ASSERT_EQ(processes.size(), 3u);
  EXPECT_EQ(processes[0]->name(), "mediaserverd");
  EXPECT_EQ(processes[0]->bundleId(), "com.apple.mediaserverd");
  EXPECT_EQ(processes[1]->name(), "SpringBoard");
  EXPECT_EQ(processes[1]->bundleId(), "com.apple.springboard");
  EXPECT_EQ(processes[2]->name(), "Preferences");
  EXPECT_EQ(processes[2]->bundleId(), "com.apple.Preferences");

  // True when the symbol is one this case leaves out.
  auto missing = [&](const std::string& s) {
    const auto& m = GetParam().missing;
    return std::find(m.begin(), m.end(), s) != m.end();
  };
  for (const char* name : {"mediaserverd", "SpringBoard", "Preferences"}) {
    SCOPED_TRACE(name);
    // Preferences should find neither function; the other two find each one not left out.
    const bool hasLibrary = std::string(name) != "Preferences";
    d->world().process(name)->run([&] {
      // Looked up with RTLD_DEFAULT inside each process's run, so the answer is that process's own
      // view of the exports.
      auto* init = ios::symbolAs<void(int32_t)>(ios::RTLD_DEFAULT, "FigVibratorInitialize");
      auto* play = ios::symbolAs<void(ios::CFDictionaryRef, int32_t, int32_t, void*, void*)>(
          ios::RTLD_DEFAULT, "FigVibratorPlayVibrationWithDictionary");
      EXPECT_EQ(init != nullptr, hasLibrary && !missing("FigVibratorInitialize"));
      EXPECT_EQ(play != nullptr, hasLibrary && !missing("FigVibratorPlayVibrationWithDictionary"));
      // Each function found is called once so that its call shows in the trace and can be counted.
      if (init) init(5);
      if (play)
        play(host::toObject(host::PValue(host::PDict{{"Intensity", 1.0}})), 0, 0, nullptr, nullptr);
    });
  }
  // Counts trace records whose op starts with "FigVibrator" (rfind at position 0 tests the
  // prefix).
  size_t vibratorCalls = 0;
  for (const auto& r : d->world().trace().records())
    if (r.op.rfind("FigVibrator", 0) == 0) ++vibratorCalls;
  // Two processes each call every present function once: AllExported gives 2 * 2 = 4, PlayMissing
  // 2 * 1 = 2, BothMissing 0.
  EXPECT_EQ(vibratorCalls, 2 * (2 - GetParam().missing.size()));
}

// What a plug-in saw while its initialisers ran, and afterwards.
struct LoadProbe {
  bool springBoardClasses = false;
  // Starts true so that only a null sharedApplication at load makes it false.
  bool applicationAtLoad = true;
  // Counts init calls that pass through the plug-in's replacement.
  int monitorInits = 0;
  // Holds SpringBoard's own init, which the replacement forwards to.
  host::Slot<Id()> init;
};

TEST(SimDevice, PluginsLoadBeforeSpringBoardStartsAndSeeItsObjectsMade) {
  auto config = configFor("8.4");
  simtest::injectImage(config, "probe", "com.apple.springboard");
  auto probe = std::make_shared<LoadProbe>();
  host::ImageDef def{"probe", [probe](host::ImageInstance&) {
                       host::Class* m = host::objc_getClass("SBUIBiometricEventMonitor");
                       probe->springBoardClasses =
                           m && host::objc_getClass("SBReachabilityTapTrigger");
                       // A null shared application here shows the plug-in ran before SpringBoard
                       // made its application object.
                       probe->applicationAtLoad = send<Id()>(host::objc_getClass("UIApplication"),
                                                             sel("sharedApplication")) != nullptr;
                       // The replacement counts each call and passes it on, so the monitor is
                       // still set up as usual.
                       host::hookMessage<Id()>(
                           m, sel("init"),
                           [probe](Id self, Sel cmd) {
                             ++probe->monitorInits;
                             return probe->init(self, cmd);
                           },
                           probe->init);
                     }};
  TestDevice d(config, {def});
  EXPECT_TRUE(probe->springBoardClasses);
  EXPECT_FALSE(probe->applicationAtLoad);
  // Exactly one monitor is made after the plug-in loads, and it goes through the replacement.
  EXPECT_EQ(probe->monitorInits, 1);
  // The monitor the replacement passed on to was set up, and SpringBoard's trigger joined it.
  d->fingerDown();
  EXPECT_EQ(d.count("reachabilityTrigger"), 1u);
  // The image is loaded once, and only into SpringBoard.
  const auto loaded = d.records("imageLoaded");
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].proc, "SpringBoard");
}

// What a message should do to a screen that is off, with the screen state expected 4 s and 9 s
// after it.
struct MessageCase {
  const char* name;
  bool lightsScreen;
  std::function<void(TestDevice&)> meanwhile;  // two seconds after the message
  bool onAfterFour;
  bool onAfterNine;
};
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class SimMessage : public ::testing::TestWithParam<MessageCase> {};
// A lit screen goes dark within nine seconds unless a home press or a raise at two seconds keeps
// it lit; a lock press darkens it at once; a silent message never lights it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimMessage,
    ::testing::Values(
        MessageCase{"LightsThenDarkens", true, [](TestDevice&) {}, true, false},
        MessageCase{"Silent", false, [](TestDevice&) {}, false, false},
        MessageCase{"HomePressKeepsItLit", true, [](TestDevice& d) { d.pressHome(); }, true, true},
        MessageCase{"RaiseKeepsItLit", true, [](TestDevice& d) { d->screenOn(); }, true, true},
        MessageCase{"LockPressDarkensAtOnce", true, [](TestDevice& d) { d.pressLock(); }, false,
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// The passcode keeps the device locked throughout, so a home press or raise can light the screen
// but never unlock it.
TEST_P(SimMessage, AMessageThatLightsTheScreenLightsItForEightSeconds) {
  const MessageCase c = GetParam();
  auto config = configFor("9.3.5");
  config.passcodeLocked = true;
  TestDevice d(config);
  d->screenOff();
  d->incomingMessage(c.lightsScreen);
  EXPECT_EQ(d->state().screenOn, c.lightsScreen);
  EXPECT_TRUE(d->state().uiLocked);
  EXPECT_EQ(d->state().fingerDetection, c.lightsScreen);
  // Checks come at 4 s and 9 s, on either side of the eight seconds the screen stays lit.
  d.advance(2.0);
  c.meanwhile(d);
  d.advance(2.0);
  EXPECT_EQ(d->state().screenOn, c.onAfterFour);
  d.advance(5.0);
  EXPECT_EQ(d->state().screenOn, c.onAfterNine);
  EXPECT_TRUE(d->state().uiLocked);
  EXPECT_EQ(d.count("message"), 1u);
}

TEST(SimDevice, PaneSetKeepsTheOtherSettingsAndPostsOnlyWhenAsked) {
  auto config = configFor("9.3.5");
  // A file written earlier, in binary form.
  config.files[sim::kSettingsFile] =
      host::toBinaryPlist(host::PValue(host::PDict{{"sensitivity", 2}}));
  TestDevice d(config);
  int posts = 0;
  // Counts posts SpringBoard hears of the pane's notification name.
  d.inSpringBoard([&] {
    host::CFNotificationCenterAddObserver(
        host::CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
        [&posts](host::CFNotificationCenterRef, void*, const std::string&, const void*,
                 const host::PDict*) { ++posts; },
        "com.brindlefox.tactora/settings", nullptr, 0);
  });

  // A non-empty name is posted once; the empty name below posts nothing.
  d->paneSet("enabled", true, "com.brindlefox.tactora/settings");
  EXPECT_EQ(posts, 1);
  d->paneSet("mode", "tap", "");
  EXPECT_EQ(posts, 1);

  const auto settings =
      d.inSpringBoard([] { return host::dictionaryWithContentsOfFile(sim::kSettingsFile); });
  ASSERT_TRUE(settings.has_value());
  // The file now holds both pane keys next to the older "sensitivity", and each set is recorded.
  EXPECT_EQ(*settings, (host::PDict{{"enabled", true}, {"mode", "tap"}, {"sensitivity", 2}}));
  EXPECT_EQ(d.count("settingChanged"), 2u);
}

// With no settings file, the pane's set writes a new one holding only that key.
TEST(SimDevice, PaneSetStartsAFileWhenThereIsNone) {
  TestDevice d(configFor("8.4"));
  d->paneSet("enabled", false, "");
  const auto settings =
      d.inSpringBoard([] { return host::dictionaryWithContentsOfFile(sim::kSettingsFile); });
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(*settings, (host::PDict{{"enabled", false}}));
}

// Observers in two processes hear a matching post, and a post of another name reaches neither.
TEST(SimDevice, ADarwinPostReachesObserversInEveryProcess) {
  TestDevice d(configFor("9.3.5"));
  std::vector<std::string> heardIn;
  for (const char* name : {"SpringBoard", "Preferences"}) {
    d->world().process(name)->run([&, name] {
      host::CFNotificationCenterAddObserver(
          host::CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
          [&heardIn, name](host::CFNotificationCenterRef, void*, const std::string&, const void*,
                           const host::PDict*) { heardIn.push_back(name); },
          "com.example.ping", nullptr, 0);
    });
  }
  d->postDarwin("com.example.other");
  EXPECT_TRUE(heardIn.empty());
  d->postDarwin("com.example.ping");
  // Both hear it, in the order of the loop that registered them.
  EXPECT_EQ(heardIn, (std::vector<std::string>{"SpringBoard", "Preferences"}));
}

// Mail gets state 8 on launch, 4 when Maps takes the front, and Maps gets 8.
TEST(SimDevice, LaunchingAnAppSendsTheOneInFrontToTheBackground) {
  TestDevice d(configFor("8.4"));
  d->launchApp("com.example.mail");
  d->launchApp("com.example.maps");
  EXPECT_EQ(d->state().foregroundApp, "com.example.maps");
  std::vector<host::Json> states;
  for (const auto& r : d.records("appState")) states.push_back(r.args);
  EXPECT_EQ(states, (std::vector<host::Json>{{{"app", "com.example.mail"}, {"state", 8}},
                                             {{"app", "com.example.mail"}, {"state", 4}},
                                             {{"app", "com.example.maps"}, {"state", 8}}}));
  // Sending Maps to the background leaves no app in front.
  d->appState("com.example.maps", 4);
  EXPECT_EQ(d->state().foregroundApp, "");
}

class SimControlCenter : public ::testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(Os, SimControlCenter, ::testing::Values("8.4", "9.3.5"));

// The swipe shows the control center, a home press followed by its 0.3 s window hides it, and with
// the screen off the swipe is ignored and recorded once.
TEST_P(SimControlCenter, TheSwipeShowsItAndAHomePressHidesIt) {
  TestDevice d(configFor(GetParam()));
  d->controlCenterSwipe();
  EXPECT_TRUE(d->state().controlCenter);
  d.pressHome();
  d.advance(0.3);
  EXPECT_FALSE(d->state().controlCenter);
  d->screenOff();
  d->controlCenterSwipe();
  EXPECT_FALSE(d->state().controlCenter);
  EXPECT_EQ(d.count("controlCenterIgnored"), 1u);
}

// Whether the device has a passcode and whether an attempt with a nil passcode should unlock it.
struct UnlockAttemptCase {
  bool passcode;
  bool unlocks;
};
void PrintTo(const UnlockAttemptCase& c, std::ostream* os) {
  *os << (c.passcode ? "passcode" : "no passcode");
}
class SimUnlockAttempt : public ::testing::TestWithParam<UnlockAttemptCase> {};
INSTANTIATE_TEST_SUITE_P(Passcode, SimUnlockAttempt,
                         ::testing::Values(UnlockAttemptCase{false, true},
                                           UnlockAttemptCase{true, false}));

TEST_P(SimUnlockAttempt, AnAttemptWithoutPasscodeOpensOnlyADeviceWithoutPasscodeLock) {
  auto config = configFor("9.3.5");
  config.passcodeLocked = GetParam().passcode;
  TestDevice d(config);
  // Sleep then wake, leaving the device on the locked lock screen before the attempt.
  d.pressLock();
  d.pressLock();
  // The attempt is made inside SpringBoard; its answer and the lock state both follow the passcode
  // setting.
  const bool answer = d.inSpringBoard([] {
    Id manager = send<Id()>(host::objc_getClass("SBLockScreenManager"), sel("sharedInstance"));
    return send<bool(Id)>(manager, sel("attemptUnlockWithPasscode:"), nullptr);
  });
  EXPECT_EQ(answer, GetParam().unlocks);
  EXPECT_EQ(d->state().uiLocked, !GetParam().unlocks);
}

// The same inputs give the same trace, byte for byte, whatever the folder it runs in.
TEST(SimDevice, SameInputsGiveTheSameTrace) {
  // Builds a fresh device, plays a fixed mix of buttons, finger, message, fingerprint and pane
  // input, and returns the trace as one JSON line per record.
  auto run = [] {
    auto config = configFor("8.4");
    config.passcodeLocked = true;
    TestDevice d(config);
    d->launchApp("com.example.mail");
    d.pressHome();
    d.advance(0.1);
    d.pressHome();
    d->fingerDown();
    d->fingerUp();
    d.advance(0.2);
    d->fingerDown();
    d.pressLock();
    d->incomingMessage(true);
    d.advance(3.0);
    d->fingerprintMatch();
    d->paneSet("enabled", true, "com.brindlefox.tactora/settings");
    d.advance(10.0);
    std::string text;
    for (const auto& r : d->world().trace().records()) text += host::toJsonLine(r) + "\n";
    return text;
  };
  const std::string first = run();
  // Over 1000 bytes shows the trace recorded the inputs, so the equality below compares real
  // content.
  EXPECT_GT(first.size(), 1000u);
  EXPECT_EQ(first, run());
}

}  // namespace
