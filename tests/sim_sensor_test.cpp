// The fingerprint sensor on the simulated device: SBUIBiometricEventMonitor's delivery, how the
// screen drives detection, SpringBoard's own reachability trigger and fingerprint unlock.
#include <gtest/gtest.h>

#include <functional>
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

// Every caller here reaches this from code already running in SpringBoard: inside inSpringBoard,
// inside an observer callback, or inside a hook. The class is therefore looked up in that
// process's runtime.
Id monitor() {
  return send<Id()>(host::objc_getClass("SBUIBiometricEventMonitor"), sel("sharedInstance"));
}

// Defines an observer class in SpringBoard whose method runs `onEvent`, and makes one.
Id makeObserver(TestDevice& d, const std::string& className,
                std::function<void(Id self, int64_t code)> onEvent) {
  // The class and its one instance are made inside SpringBoard's runtime, so the monitor there can
  // message the returned object. Each class name may be used once per device, which is why every
  // test passes its own name.
  return d.inSpringBoard([&] {
    host::Runtime& rt = host::currentProcess().runtime();
    host::Class* c = rt.defineClass(className, rt.getClass("NSObject"));
    // The handler drops the selector and the monitor argument, passing only the observer and the
    // event code to onEvent. onEvent is captured by value because the method is still called after
    // makeObserver has returned.
    host::defineMethod<void(Id, int64_t)>(
        c, "biometricEventMonitor:handleBiometricEvent:",
        [onEvent](Id self, Sel, Id, int64_t code) { onEvent(self, code); });
    return send<Id()>(send<Id()>(c, host::sels::alloc()), host::sels::init());
  });
}

void addObserver(TestDevice& d, Id observer) {
  d.inSpringBoard([&] { send<void(Id)>(monitor(), sel("addObserver:"), observer); });
}

void sendToMonitor(TestDevice& d, const char* selector) {
  d.inSpringBoard([&] { send<void()>(monitor(), sel(selector)); });
}

// Defaults to 9.3.5 and turns off springBoardTrigger. The reachability tests below show that this
// setting makes SpringBoard react to touches by itself.
sim::DeviceConfig withoutTrigger(const char* os = "9.3.5") {
  auto config = configFor(os);
  config.springBoardTrigger = false;
  return config;
}

// One row per sensor mode: whether finger detection is left on, whether matching is started, and
// whether the four events below should reach the observer.
struct DeliveryCase {
  bool detection;
  bool matching;
  bool delivered;
};
// Prints only the two inputs, since delivered is the expected result for them.
void PrintTo(const DeliveryCase& c, std::ostream* os) {
  *os << "detection " << c.detection << " matching " << c.matching;
}

class SimDelivery : public ::testing::TestWithParam<DeliveryCase> {};
// The rows cover detection alone, matching alone, and neither. In the first two, events get
// through.
INSTANTIATE_TEST_SUITE_P(SensorModes, SimDelivery,
                         ::testing::Values(DeliveryCase{true, false, true},
                                           DeliveryCase{false, true, true},
                                           DeliveryCase{false, false, false}));

TEST_P(SimDelivery, EventsReachObserversOnlyWhileDetectingOrMatching) {
  const DeliveryCase c = GetParam();
  TestDevice d(withoutTrigger());
  std::vector<int64_t> seen;
  addObserver(d, makeObserver(d, "Observer", [&](Id, int64_t code) { seen.push_back(code); }));
  // Detection is on after boot, since the first row touches nothing and still expects delivery.
  // The rows that want it off stop it explicitly.
  if (!c.detection) sendToMonitor(d, "_stopFingerDetection");
  if (c.matching) sendToMonitor(d, "_startMatching");

  // Expected codes 1, 2, 0, 7 show the mapping: finger down gives 1, held gives 2, up gives 0, and
  // sensorEvent passes its number straight through.
  d->fingerDown();
  d->fingerHeld();
  d->fingerUp();
  d->sensorEvent(7);
  const std::vector<int64_t> expected =
      c.delivered ? std::vector<int64_t>{1, 2, 0, 7} : std::vector<int64_t>{};
  EXPECT_EQ(seen, expected);
  // When nothing is delivered, the device records one sensorIgnored for each of the four events.
  EXPECT_EQ(d.count("sensorIgnored"), c.delivered ? 0u : 4u);
}

// First removes Second while the finger-down event is being delivered. Second still hears that
// event but not the following finger up, which gives first, second, first.
TEST(SimSensor, ObserversChangedDuringDeliveryTakeEffectFromTheNextEvent) {
  TestDevice d(withoutTrigger());
  std::vector<std::string> seen;
  // Declared before First is made so First's callback, capturing by reference, sees the Id
  // assigned to it two lines later.
  Id second = nullptr;
  Id first = makeObserver(d, "First", [&](Id, int64_t) {
    seen.push_back("first");
    send<void(Id)>(monitor(), sel("removeObserver:"), second);
  });
  second = makeObserver(d, "Second", [&](Id, int64_t) { seen.push_back("second"); });
  addObserver(d, first);
  addObserver(d, second);
  d->fingerDown();
  d->fingerUp();
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "first"}));
}

TEST(SimSensor, ScreenOffStopsDetectionAndTheScreenComingOnRestartsIt) {
  TestDevice d(withoutTrigger());
  std::vector<int64_t> seen;
  addObserver(d, makeObserver(d, "Observer", [&](Id, int64_t code) { seen.push_back(code); }));
  // Reads the monitor's _screenIsOff ivar directly through the runtime, from inside SpringBoard.
  auto screenIsOff = [&] {
    return d.inSpringBoard([] {
      Id m = monitor();
      return host::ivarRef<bool>(
          m, host::class_getInstanceVariable(host::object_getClass(m), "_screenIsOff"));
    });
  };

  // Screen off must clear the device's fingerDetection state and the monitor's ivar. Touches made
  // then give the observer nothing.
  d->screenOff();
  EXPECT_FALSE(d->state().fingerDetection);
  EXPECT_TRUE(screenIsOff());
  d->fingerDown();
  d->fingerUp();
  EXPECT_TRUE(seen.empty());

  // Turning the screen on re-enables detection without any call from the test, and a single finger
  // down now delivers code 1.
  d->screenOn();
  EXPECT_TRUE(d->state().fingerDetection);
  EXPECT_FALSE(screenIsOff());
  d->fingerDown();
  EXPECT_EQ(seen, std::vector<int64_t>{1});
}

// A plug-in that follows the screen through the monitor's notes sees SpringBoard's state as it
// is at each: the screen already off and the UI locked after it goes off, the screen still off
// before it comes on, and (iOS 9) the lock screen topmost while it is shown.
struct ScreenNotesImage {
  // log holds entries in call order. Each slot receives the implementation a hook replaced, so the
  // hook can forward to it after logging.
  std::vector<std::string> log;
  host::Slot<void()> didTurnOff, willTurnOn;
  host::Slot<void(bool)> topmost;
};

TEST(SimSensor, MonitorHearsOfTheScreenInSpringBoardsOrder) {
  auto config = configFor("9.3.5");
  simtest::injectImage(config, "screennotes", "com.apple.springboard");
  auto image = std::make_shared<ScreenNotesImage>();
  // Describes SpringBoard's state at the moment of a note: screen on or off as SBUserAgent reports
  // it, the monitor's _screenIsOff ivar, and whether the UI is locked. It is only called from the
  // hooks, so it runs inside SpringBoard.
  auto state = [] {
    Id agent = send<Id()>(host::objc_getClass("SBUserAgent"), sel("sharedUserAgent"));
    Id lock = send<Id()>(host::objc_getClass("SBLockScreenManager"), sel("sharedInstance"));
    Id m = monitor();
    const bool off = host::ivarRef<bool>(
        m, host::class_getInstanceVariable(host::object_getClass(m), "_screenIsOff"));
    return std::string(send<bool()>(agent, sel("isScreenOn")) ? " on" : " off") +
           (off ? " ivarOff" : " ivarOn") +
           (send<bool()>(lock, sel("isUILocked")) ? " locked" : " unlocked");
  };
  // The image's setup hooks three monitor methods. Each hook logs and then calls the previous
  // implementation saved in its slot, so SpringBoard's behaviour is kept. image is shared so the
  // hooks and the test see the same log.
  host::ImageDef def{"screennotes", [image, state](host::ImageInstance&) {
                       host::Class* c = host::objc_getClass("SBUIBiometricEventMonitor");
                       host::hookMessage<void()>(
                           c, sel("noteScreenDidTurnOff"),
                           [image, state](Id self, Sel cmd) {
                             image->log.push_back("didTurnOff" + state());
                             image->didTurnOff(self, cmd);
                           },
                           image->didTurnOff);
                       host::hookMessage<void()>(
                           c, sel("noteScreenWillTurnOn"),
                           [image, state](Id self, Sel cmd) {
                             image->log.push_back("willTurnOn" + state());
                             image->willTurnOn(self, cmd);
                           },
                           image->willTurnOn);
                       host::hookMessage<void(bool)>(
                           c, sel("setLockScreenTopmost:"),
                           [image](Id self, Sel cmd, bool topmost) {
                             image->log.push_back(topmost ? "topmost" : "notTopmost");
                             image->topmost(self, cmd, topmost);
                           },
                           image->topmost);
                     }};
  TestDevice d(config, {def});
  // Boot already turned the screen on and produced notes, so the log is cleared to hold only what
  // the presses below cause.
  image->log.clear();  // boot lit the screen

  // Lock twice turns the screen off and then on, and home follows. Both screen notes see the
  // screen off, the ivar set and the UI locked. topmost comes after willTurnOn, and notTopmost is
  // last.
  d.pressLock();
  d.pressLock();
  d.pressHome();
  EXPECT_EQ(image->log,
            (std::vector<std::string>{"didTurnOff off ivarOff locked",
                                      "willTurnOn off ivarOff locked", "topmost", "notTopmost"}));
}

// The hook gives _stopFingerDetection an empty body and never calls the saved slot, so the stop
// requested at screen off does nothing. Detection stays on and a finger down is recorded as a
// sensorEvent rather than ignored.
TEST(SimSensor, APluginCanVetoStoppingDetectionWhenTheScreenGoesOff) {
  auto config = configFor("8.4");
  simtest::injectImage(config, "keepdetecting", "com.apple.springboard");
  auto slot = std::make_shared<host::Slot<void()>>();
  host::ImageDef def{"keepdetecting", [slot](host::ImageInstance&) {
                       host::hookMessage<void()>(
                           host::objc_getClass("SBUIBiometricEventMonitor"),
                           sel("_stopFingerDetection"), [](Id, Sel) {}, *slot);
                     }};
  TestDevice d(config, {def});
  d->screenOff();
  EXPECT_FALSE(d->state().screenOn);
  EXPECT_TRUE(d->state().fingerDetection);
  d->fingerDown();
  EXPECT_EQ(d.count("sensorEvent"), 1u);
  EXPECT_EQ(d.count("sensorIgnored"), 0u);
}

// enabled is the expected reachabilityEnabled right after boot. activates is the expected
// reachabilityActive after the first double touch.
struct ReachabilityCase {
  const char* name;
  double gap_s;          // between the two touches
  double width, height;  // the screen, in points
  bool springBoardTrigger;
  bool enabled;
  bool activates;
};
void PrintTo(const ReachabilityCase& c, std::ostream* os) { *os << c.name; }

class SimReachabilityTrigger : public ::testing::TestWithParam<ReachabilityCase> {};
// A 0.1 s gap activates and 0.35 s does not. A 320 by 568 screen leaves reachability disabled, and
// with the trigger off it stays inactive although enabled.
INSTANTIATE_TEST_SUITE_P(
    Touches, SimReachabilityTrigger,
    ::testing::Values(ReachabilityCase{"Quick", 0.1, 375, 667, true, true, true},
                      ReachabilityCase{"Slow", 0.35, 375, 667, true, true, false},
                      ReachabilityCase{"SmallScreen", 0.1, 320, 568, true, false, false},
                      ReachabilityCase{"NoTrigger", 0.1, 375, 667, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(SimReachabilityTrigger, TwoQuickTouchesToggleReachability) {
  const ReachabilityCase c = GetParam();
  // Each row runs on both versions, with a fresh device each time.
  for (const char* os : {"8.4", "9.3.5"}) {
    SCOPED_TRACE(os);
    auto config = configFor(os);
    config.info.screenWidth = c.width;
    config.info.screenHeight = c.height;
    config.springBoardTrigger = c.springBoardTrigger;
    TestDevice d(config);
    EXPECT_EQ(d->state().reachabilityEnabled, c.enabled);
    auto doubleTouch = [&] {
      d->fingerDown();
      d->fingerUp();
      // Virtual time only. The trailing 1.0 s advance separates this pair from the touches of the
      // next call.
      d.advance(c.gap_s);
      d->fingerDown();
      d->fingerUp();
      d.advance(1.0);
    };
    doubleTouch();
    EXPECT_EQ(d->state().reachabilityActive, c.activates);
    // A second double touch turns reachability off again; rows that never activated simply stay
    // false.
    doubleTouch();
    EXPECT_FALSE(d->state().reachabilityActive);
  }
}

// The plug-in empties _expirationTimerFired:, so the trigger never forgets the first touch. Five
// seconds later, one more finger down still counts as the second touch and activates reachability.
TEST(SimSensor, TheTriggersExpirationTimerGoesThroughAPluginsReplacement) {
  auto config = configFor("9.3.5");
  simtest::injectImage(config, "noexpiry", "com.apple.springboard");
  auto slot = std::make_shared<host::Slot<void(Id)>>();
  host::ImageDef def{"noexpiry", [slot](host::ImageInstance&) {
                       host::hookMessage<void(Id)>(
                           host::objc_getClass("SBReachabilityTrigger"),
                           sel("_expirationTimerFired:"), [](Id, Sel, Id) {}, *slot);
                     }};
  TestDevice d(config, {def});
  d->fingerDown();
  d->fingerUp();
  d.advance(5.0);
  // The first touch was never forgotten.
  d->fingerDown();
  EXPECT_TRUE(d->state().reachabilityActive);
}

// swallowAuthenticate is only used with 8.4 in the rows below.
struct MatchCase {
  const char* os;
  bool swallowAuthenticate;  // iOS 8: a plug-in keeps the lock screen from hearing of the match
  bool unlocks;
};
void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << c.os << (c.swallowAuthenticate ? " authenticate swallowed" : "");
}

class SimFingerprintMatch : public ::testing::TestWithParam<MatchCase> {};
INSTANTIATE_TEST_SUITE_P(Os, SimFingerprintMatch,
                         ::testing::Values(MatchCase{"8.4", false, true},
                                           MatchCase{"8.4", true, false},
                                           MatchCase{"9.3.5", false, true}));

TEST_P(SimFingerprintMatch, AMatchOnThePasscodeLockScreenUnlocks) {
  const MatchCase c = GetParam();
  auto config = configFor(c.os);
  // With a passcode, lock pressed twice brings the screen back on the lock screen with matching
  // started, which the ASSERT below checks.
  config.passcodeLocked = true;
  std::vector<host::ImageDef> images;
  auto slot = std::make_shared<host::Slot<void(Id)>>();
  if (c.swallowAuthenticate) {
    simtest::injectImage(config, "swallow", "com.apple.springboard");
    // The empty hook keeps the lock screen from hearing of the match. The UI stays locked and
    // matching stays on, though the device still records one fingerprintMatched.
    images.push_back({"swallow", [slot](host::ImageInstance&) {
                        host::hookMessage<void(Id)>(
                            host::objc_getClass("SBLockScreenViewController"),
                            sel("biometricEventMonitorDidAuthenticate:"), [](Id, Sel, Id) {},
                            *slot);
                      }});
  }
  TestDevice d(config, images);
  d.pressLock();
  d.pressLock();
  ASSERT_TRUE(d->state().matching);
  d->fingerDown();
  d->fingerprintMatch();
  EXPECT_EQ(d->state().uiLocked, !c.unlocks);
  EXPECT_EQ(d->state().matching, !c.unlocks);
  EXPECT_EQ(d.count("fingerprintMatched"), 1u);
}

TEST(SimSensor, AMatchWithoutMatchingDoesNothing) {
  auto config = configFor("9.3.5");
  config.passcodeLocked = true;
  TestDevice d(config);
  d.pressLock();
  d.pressLock();
  // Matching is stopped by hand. The match is then recorded as matchIgnored, never as
  // fingerprintMatched, and the UI stays locked.
  sendToMonitor(d, "_stopMatching");
  d->fingerprintMatch();
  EXPECT_TRUE(d->state().uiLocked);
  EXPECT_EQ(d.count("matchIgnored"), 1u);
  EXPECT_EQ(d.count("fingerprintMatched"), 0u);
}

}  // namespace
