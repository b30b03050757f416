// Memory stays flat with use: after a round of every kind of gesture and the inputs around them
// (presses, screen off and on, messages, quick unlock, settings changes through the pane), the
// objects alive in every process are the same, class by class, after 10 rounds as after 60.
// Anything a plug-in or the device makes per gesture and never frees shows as a difference.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "host/plist.h"
#include "host/process.h"
#include "sim/device.h"
#include "support/installed_phone.h"

namespace {

constexpr int64_t kMs = 1000000;

using Census = std::map<std::string, size_t>;  // "process class" -> live objects

Census census(sim::Device& device) {
  Census out;
  for (const auto& p : device.world().processes())
    for (const host::Object* o : p->runtime().liveObjects())
      if (!o->immortal()) ++out[p->name() + " " + o->isa()->name()];
  return out;
}

class Phone {
 public:
  explicit Phone(const std::string& version) : phone_(config(version)) {
    // The plug-in keeps a copy of the settings from the first change on.
    device_.postDarwin("tc8_setting_updated");
    settle(500);
  }

  // One round: a single tap, a double tap, a hold, a tap-and-hold, the physical buttons, the
  // screen going off and a message lighting it, a quick unlock, an app launch and a settings
  // change through the pane.
  void round() {
    wakeAndUnlock();
    tap(80);
    settle(800);
    tap(60);
    settle(100);
    tap(60);
    settle(800);
    device_.fingerDown();
    settle(700);
    device_.fingerUp();
    settle(800);
    tap(60);
    settle(100);
    device_.fingerDown();
    settle(700);
    device_.fingerUp();
    settle(800);
    device_.homeButton(true);
    settle(100);
    device_.homeButton(false);
    settle(800);
    device_.launchApp("com.apple.mobilesafari");
    settle(300);
    device_.paneSet("doubletap.slider", host::PValue(++changes_ % 2 ? 0.3 : 0.25),
                    "tc8_setting_updated");
    settle(500);
    // Asleep, a message lights the screen; a touch then wakes or unlocks at once.
    device_.lockButton(true);
    settle(100);
    device_.lockButton(false);
    settle(1000);
    device_.incomingMessage(true);
    settle(500);
    tap(60);
    settle(1500);
    device_.screenOff();
    settle(1000);
  }

  // Lets every timer the round started run out.
  Census drained() {
    settle(60'000);
    return census(device_);
  }

 private:
  // A physical press lights the screen; a touch resting on the sensor unlocks (no passcode).
  void wakeAndUnlock() {
    device_.homeButton(true);
    settle(100);
    device_.homeButton(false);
    settle(500);
    device_.fingerDown();
    settle(600);
    device_.fingerUp();
    settle(1500);
  }

  static sim::DeviceConfig config(const std::string& version) {
    sim::DeviceConfig c = testing_support::phoneConfig(version);
    const host::PDict settings{
        {"tactora_enabled", true},   {"vibrate", true},           {"quickunlock", true},
        {"quickwake", true},         {"tactora.single", 1},       {"tactora.double", 6},
        {"tactora.tapandhold", 1},   {"tactora.onetaphold", 6},   {"doubletap.slider", 0.25},
        {"tactora.qu.time", 7200.0}, {"TC-com.apple.Maps", true}, {"passcode_unlock", true}};
    testing_support::setSettingsFile(c, settings);
    return c;
  }

  void tap(int64_t ms) {
    device_.fingerDown();
    settle(ms);
    device_.fingerUp();
  }
  void settle(int64_t ms) { device_.runUntil(device_.now_ns() + ms * kMs); }

  testing_support::InstalledPhone phone_;
  sim::Device& device_ = *phone_;
  int changes_ = 0;
};

class MemoryFlat : public ::testing::TestWithParam<const char*> {};

TEST_P(MemoryFlat, TheLiveObjectsAfterSixtyRoundsAreThoseAfterTen) {
  Phone phone(GetParam());
  for (int i = 0; i < 10; ++i) phone.round();
  const Census after10 = phone.drained();
  for (int i = 0; i < 50; ++i) phone.round();
  const Census after60 = phone.drained();
  EXPECT_EQ(after60, after10);
}

INSTANTIATE_TEST_SUITE_P(Variants, MemoryFlat, ::testing::Values("8.4", "9.3.5"),
                         [](const auto& info) {
                           return std::string(info.param[0] == '8' ? "ios8" : "ios9");
                         });

}  // namespace
