// SpringBoard's home and lock buttons on the simulated device.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "host/message.h"
#include "sim_test_support.h"

namespace {

using host::Id;
using host::Sel;
using host::sel;
using host::send;
using simtest::configFor;
using simtest::TestDevice;

// The one app these tests launch, so that going home shows as foregroundApp changing from this id
// to the empty string.
const char* const kMail = "com.example.mail";

// Each TEST_P of this suite runs once for iOS 8.4 and once for 9.3.5, so the button behaviour it
// checks must hold on both.
class SimButtonsByOs : public ::testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(Os, SimButtonsByOs, ::testing::Values("8.4", "9.3.5"));

TEST_P(SimButtonsByOs, SingleHomePressGoesHomeOnlyWhenTheDoubleTapWindowCloses) {
  TestDevice d(configFor(GetParam()));
  d->launchApp(kMail);
  d.pressHome();
  // At 0.29 s the double-tap window is still open: the press is held back, the app stays in front
  // and no homePress is recorded.
  d.advance(0.29);
  EXPECT_EQ(d->state().foregroundApp, kMail);
  EXPECT_EQ(d.count("homePress"), 0u);

  // These 0.01 s bring the total to 0.30 s, the moment the window closes and the held single press
  // is carried out.
  d.advance(0.01);
  EXPECT_EQ(d->state().foregroundApp, "");
  ASSERT_EQ(d.count("homePress"), 1u);
  EXPECT_EQ(d.records("homePress")[0].args["action"], "home");
  const auto states = d.records("appState");
  ASSERT_FALSE(states.empty());
  // The last appState record shows the app leaving the front with state 4, the same value it gets
  // when another app is launched over it.
  EXPECT_EQ(states.back().args, (host::Json{{"app", kMail}, {"state", 4}}));
}

// One gap between two home presses and what it should give: whether the switcher opens and how
// many single homePress records appear.
struct SecondPressCase {
  double gap_s;
  bool switcher;
  size_t singlePresses;
};
void PrintTo(const SecondPressCase& c, std::ostream* os) { *os << "gap " << c.gap_s << " s"; }

class SimSecondPress : public ::testing::TestWithParam<SecondPressCase> {};
// At 0.1 s the second press lands inside the 0.30 s window and makes one double tap with no single
// press; at 0.35 s the first press has already acted alone, and the second acts alone after its
// own window, giving 2.
INSTANTIATE_TEST_SUITE_P(Gaps, SimSecondPress,
                         ::testing::Values(SecondPressCase{0.1, true, 0},
                                           SecondPressCase{0.35, false, 2}));

TEST_P(SimSecondPress, OpensTheAppSwitcherOnlyWithinTheWindow) {
  const SecondPressCase c = GetParam();
  TestDevice d(configFor("9.3.5"));
  d->launchApp(kMail);
  d.pressHome();
  d.advance(c.gap_s);
  d.pressHome();
  // Two seconds is well past any window, so every pending press has acted before the checks.
  d.advance(2.0);
  EXPECT_EQ(d->state().appSwitcher, c.switcher);
  EXPECT_EQ(d.count("homePress"), c.singlePresses);
  EXPECT_EQ(d.count("homeDoubleTap"), c.switcher ? 1u : 0u);
  // A double press leaves the app where it was, under the switcher.
  EXPECT_EQ(d->state().foregroundApp, c.switcher ? kMail : "");
}

// Cancelling the timer drops the pending single press and also closes the window, so a later press
// starts over as a first press.
TEST(SimButtons, ClearMenuButtonTimerCancelsThePendingSinglePress) {
  TestDevice d(configFor("9.3.5"));
  d->launchApp(kMail);
  d.pressHome();
  // Runs inside SpringBoard, where sharedApplication gives SpringBoard's application object.
  d.inSpringBoard([] {
    Id app = send<Id()>(host::objc_getClass("UIApplication"), sel("sharedApplication"));
    send<void()>(app, sel("clearMenuButtonTimer"));
  });
  d.advance(2.0);
  EXPECT_EQ(d.count("homePress"), 0u);
  EXPECT_EQ(d->state().foregroundApp, kMail);
  // The window is closed too: the next press is a first press again.
  d.pressHome();
  // With the window closed again, this press acts alone after 0.3 s and sends the app home instead
  // of pairing with the cancelled one.
  d.advance(0.3);
  EXPECT_EQ(d.count("homeDoubleTap"), 0u);
  EXPECT_EQ(d->state().foregroundApp, "");
}

// A lock press 0.1 s into the window sleeps the device and the held home press is never carried
// out.
TEST_P(SimButtonsByOs, SleepingDropsAHomePressStillWaitingForItsWindow) {
  TestDevice d(configFor(GetParam()));
  d->launchApp(kMail);
  d.pressHome();
  d.advance(0.1);
  d.pressLock();
  d.advance(1.0);
  EXPECT_FALSE(d->state().screenOn);
  EXPECT_EQ(d.count("homePress"), 0u);
}

// The lock button acts at once with no window: first press sleeps (screen off, locked, finger
// detection off), second wakes to the lock screen, which is still locked but detects fingers
// again.
TEST_P(SimButtonsByOs, LockPressSleepsThenWakesToTheLockScreen) {
  TestDevice d(configFor(GetParam()));
  d.pressLock();
  auto s = d->state();
  EXPECT_FALSE(s.screenOn);
  EXPECT_TRUE(s.uiLocked);
  EXPECT_FALSE(s.fingerDetection);

  d.pressLock();
  s = d->state();
  EXPECT_TRUE(s.screenOn);
  EXPECT_TRUE(s.uiLocked);
  EXPECT_TRUE(s.fingerDetection);
  const auto presses = d.records("lockPress");
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[0].args["action"], "sleep");
  EXPECT_EQ(presses[1].args["action"], "wake");
}

// A plug-in's emulated press: down and up sent at the same instant, with whatever event.
TEST_P(SimButtonsByOs, EmulatedLockPressIsOnePress) {
  // iOS 9 uses the selectors with a fromSource: argument and 8.4 the plain ones; the event is nil
  // in both.
  const bool ios9 = std::string(GetParam()) == "9.3.5";
  TestDevice d(configFor(GetParam()));
  d.inSpringBoard([ios9] {
    Id app = send<Id()>(host::objc_getClass("UIApplication"), sel("sharedApplication"));
    if (ios9) {
      send<void(Id, int64_t)>(app, sel("_lockButtonDown:fromSource:"), nullptr, 0);
      send<void(Id, int64_t)>(app, sel("_lockButtonUp:fromSource:"), nullptr, 0);
    } else {
      send<void(Id)>(app, sel("lockButtonDown:"), nullptr);
      send<void(Id)>(app, sel("lockButtonUp:"), nullptr);
    }
  });
  // Down and up with nothing between them still count as exactly one lockPress, and it sleeps the
  // screen.
  EXPECT_EQ(d.count("lockPress"), 1u);
  EXPECT_FALSE(d->state().screenOn);
}

// The order in which home and lock change, so the chord is checked whichever button leads.
struct ChordCase {
  const char* name;
  bool homeFirst;          // which button goes down first
  bool homeReleasedFirst;  // which comes up first
};
void PrintTo(const ChordCase& c, std::ostream* os) { *os << c.name; }

class SimChord : public ::testing::TestWithParam<ChordCase> {};
INSTANTIATE_TEST_SUITE_P(Orders, SimChord,
                         ::testing::Values(ChordCase{"HomeThenLock", true, true},
                                           ChordCase{"LockThenHome", false, false},
                                           ChordCase{"HomeThenLockLockUpFirst", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SimChord, HomeAndLockTogetherSaveAScreenshotAndNothingElse) {
  const ChordCase c = GetParam();
  for (const char* os : {"8.4", "9.3.5"}) {
    SCOPED_TRACE(os);
    TestDevice d(configFor(os));
    d->launchApp(kMail);
    d->homeButton(c.homeFirst);
    d->lockButton(c.homeFirst);
    d->homeButton(!c.homeFirst);
    d->lockButton(!c.homeFirst);
    // Now both are down.
    if (c.homeReleasedFirst) {
      d->homeButton(false);
      d->lockButton(false);
    } else {
      d->lockButton(false);
      d->homeButton(false);
    }
    // Two seconds is past the 0.30 s double-tap window, so a single press held back by the chord
    // would have shown by now.
    d.advance(2.0);
    auto s = d->state();
    EXPECT_EQ(s.screenshots, 1);
    EXPECT_TRUE(s.screenOn);
    EXPECT_EQ(s.foregroundApp, kMail);
    EXPECT_FALSE(s.assistantVisible);
    EXPECT_EQ(d.count("homePress"), 0u);
    EXPECT_EQ(d.count("lockPress"), 0u);

    // The chord is over: each button works on its own again.
    d.pressLock();
    EXPECT_FALSE(d->state().screenOn);
    d.pressHome();
    EXPECT_TRUE(d->state().screenOn);
  }
}

// Whether the device has a passcode, whether the second home press unlocks it, and the action its
// homePress record must name.
struct LockedPressCase {
  bool passcode;
  bool unlocks;
  const char* action;
};
void PrintTo(const LockedPressCase& c, std::ostream* os) {
  *os << (c.passcode ? "passcode" : "no passcode");
}

class SimLockedHomePress : public ::testing::TestWithParam<LockedPressCase> {};
INSTANTIATE_TEST_SUITE_P(Passcode, SimLockedHomePress,
                         ::testing::Values(LockedPressCase{false, true, "unlock"},
                                           LockedPressCase{true, false, "passcodePrompt"}));

TEST_P(SimLockedHomePress, WakesThenUnlocksOrAsksForThePasscode) {
  const LockedPressCase c = GetParam();
  auto config = configFor("9.3.5");
  config.passcodeLocked = c.passcode;
  TestDevice d(config);
  // After sleeping, the device is locked, so the home presses below are acted on without waiting
  // for the double-tap window.
  d.pressLock();
  // Not a double-tap: a locked device acts on each press at once.
  d.pressHome();
  EXPECT_TRUE(d->state().screenOn);
  EXPECT_TRUE(d->state().uiLocked);
  // Waking starts matching only when there is a passcode.
  EXPECT_EQ(d->state().matching, c.passcode);
  // The second press unlocks a device without a passcode; with one it asks for the passcode and
  // the UI stays locked.
  d.pressHome();
  EXPECT_EQ(d->state().uiLocked, !c.unlocks);
  const auto presses = d.records("homePress");
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[0].args["action"], "wake");
  EXPECT_EQ(presses[1].args["action"], c.action);
}

struct HoldCase {
  bool assistantEnabled;
};
void PrintTo(const HoldCase& c, std::ostream* os) {
  *os << (c.assistantEnabled ? "assistant enabled" : "assistant disabled");
}
// Holding home is checked both with the assistant enabled and disabled.
class SimHomeHold : public ::testing::TestWithParam<HoldCase> {};
INSTANTIATE_TEST_SUITE_P(Assistant, SimHomeHold,
                         ::testing::Values(HoldCase{true}, HoldCase{false}));

TEST_P(SimHomeHold, HoldingHomeOpensTheAssistantAndTheReleaseDoesNothingMore) {
  auto config = configFor("8.4");
  config.assistantEnabled = GetParam().assistantEnabled;
  TestDevice d(config);
  d->launchApp(kMail);
  // Held for a full second, far longer than a press, so the hold is not taken as a press and its
  // release records no homePress.
  d->homeButton(true);
  d.advance(1.0);
  d->homeButton(false);
  d.advance(1.0);
  EXPECT_EQ(d->state().assistantVisible, GetParam().assistantEnabled);
  EXPECT_EQ(d->state().foregroundApp, kMail);
  EXPECT_EQ(d.count("homePress"), 0u);
  // The rest needs the assistant shown, so it only runs when it is enabled.
  if (!GetParam().assistantEnabled) return;
  // With the assistant up, a press followed by its 0.3 s window hides the assistant but leaves the
  // app in front.
  d.pressHome();
  d.advance(0.3);
  EXPECT_FALSE(d->state().assistantVisible);
  EXPECT_EQ(d->state().foregroundApp, kMail);
}

TEST(SimButtons, SpringBoardAsksIsMenuDoubleTapAllowedThroughAPluginsReplacement) {
  auto config = configFor("9.3.5");
  // Marks the image "nodoubletap" to be loaded into SpringBoard; the ImageDef of the same name
  // given to TestDevice supplies its initialiser.
  simtest::injectImage(config, "nodoubletap", "com.apple.springboard");
  // Shared so that the original implementation saved by hookMessage stays alive with every copy of
  // the image definition.
  auto slot = std::make_shared<host::Slot<bool()>>();
  host::ImageDef image{"nodoubletap", [slot](host::ImageInstance&) {
                         host::hookMessage<bool()>(
                             host::objc_getClass("SpringBoard"), sel("isMenuDoubleTapAllowed"),
                             [](Id, Sel) { return false; }, *slot);
                       }};
  TestDevice d(config, {image});
  d->launchApp(kMail);
  // The replacement answers false, so SpringBoard opens no window and the first press goes home
  // with no advance of time.
  d.pressHome();
  // Without the double-tap window the press acts at once.
  EXPECT_EQ(d->state().foregroundApp, "");
  // This second press, made at once, would be a double tap if the window were open; no switcher
  // shows it was not.
  d.pressHome();
  EXPECT_FALSE(d->state().appSwitcher);
}

}  // namespace
