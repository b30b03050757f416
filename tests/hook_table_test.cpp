// The two hook tables on a booted phone: every row lands on a method of SpringBoard's class, the
// plug-in's implementation answers it, each is reached in a day's use, and a replaced method
// passes on to SpringBoard's own method of that selector and no other; and the boot trace shows
// the rows installed in table order.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/image.h"
#include "host/imp.h"
#include "host/object.h"
#include "host/process.h"
#include "host/runtime.h"
#include "package/package.h"
#include "sim/scenario/runner.h"
#include "sim_test_support.h"
#include "springboard/startup/hook_rows.h"
#include "support/installed_phone.h"

namespace {

struct Case {
  int ios;
  std::vector<tactora::HookRow> (*table)();
  const char* version;
};

// The case's name stands for it in test names: the default would print its bytes, addresses
// that change from build to build.
void PrintTo(const Case& c, std::ostream* os) { *os << "iOS" << c.ios; }

class HookTable : public ::testing::TestWithParam<Case> {};

// What happened to one row's method during a run: the calls that reached what the row put on
// SpringBoard's class, and, for a replaced method, the calls that reached SpringBoard's own
// method behind it, by the selector they were made with.
struct RowCalls {
  bool springBoardHad = false;  // SpringBoard's class had a method of its own by this selector
  std::string answeredBy;       // the image whose implementation the class answers once loaded
  size_t reached = 0;
  std::map<std::string, size_t> passedOnAs;
};

// Stands in front of an implementation: notes each call by its selector, then runs it unchanged
// (its signature, owner and trace records are the inner one's).
class Noting final : public host::ImpBase {
 public:
  Noting(host::Imp inner, std::function<void(host::Sel)> note)
      : ImpBase(inner->signature(), inner->owner(), inner->traced(), inner->shape()),
        inner_(std::move(inner)),
        note_(std::move(note)) {}
  void invokePacked(host::Id self, host::Sel cmd, void* args, void* result) const override {
    note_(cmd);
    inner_->invokePacked(self, cmd, args, result);
  }
  void recordPacked(const host::CallOrigin& origin, host::Id self, host::Sel cmd,
                    void* args) const override {
    inner_->recordPacked(origin, self, cmd, args);
  }

 private:
  host::Imp inner_;
  std::function<void(host::Sel)> note_;
};

host::Class* targetOf(host::Process& springBoard, const tactora::HookRow& row) {
  host::Class* cls = springBoard.runtime().getClass(row.className);
  return cls && row.metaclass ? cls->isa() : cls;
}

// Puts a Noting in front of the method the row names, as the class answers it now.
void noteCalls(host::Process& springBoard, const tactora::HookRow& row,
               std::function<void(host::Sel)> note) {
  host::Class* target = targetOf(springBoard, row);
  const host::Method* m = target ? target->lookup(host::sel(row.selector)) : nullptr;
  if (!m || !m->imp) return;
  const std::string types = m->types;
  target->setOwnMethod(host::sel(row.selector), std::make_shared<Noting>(m->imp, std::move(note)),
                       types);
}

// A day's worth of use that leads SpringBoard into every method the plug-ins replace and the
// plug-ins into every method they add.
void useThePhone(testing_support::InstalledPhone& d) {
  auto tap = [&] {
    d->fingerDown();
    d.advance(0.1);
    d->fingerUp();
  };
  d.advance(1);
  tap();
  d.advance(1);
  tap();
  d.advance(0.05);
  tap();
  d.advance(1);
  d->fingerDown();
  d.advance(1);
  d->fingerUp();
  d.advance(1);
  d.pressHome();
  d.advance(1);
  d->homeButton(true);
  d->lockButton(true);
  d->lockButton(false);
  d->homeButton(false);
  d.advance(1);
  d->controlCenterSwipe();
  d.advance(1);
  d.pressHome();
  d.advance(1);
  d->launchApp("com.apple.mobilesafari");
  d.advance(1);
  d->incomingMessage(false);
  d.advance(1);
  d.pressLock();
  d.advance(1);
  d->incomingMessage(true);
  d.advance(2);
  d->screenOff();
  d.advance(1);
  d->fingerDown();
  d.advance(1);
  d->fingerUp();
  d.advance(2);
  d.pressLock();
  d.advance(1);
  d->fingerprintMatch();
  d.advance(2);
  d->screenOff();
  d.advance(1);
  d->screenOn();
  d.advance(0.5);
  d->fingerDown();
  d.advance(1);
  d->fingerUp();
  // A finger resting long enough for the sensor's own held report.
  d->fingerDown();
  d.advance(0.5);
  d->fingerHeld();
  d.advance(0.5);
  d->fingerUp();
  d.advance(1);
  // Paused, the plug-in hands the sensor back to SpringBoard's own trigger.
  d->postDarwin("tactora.disable");
  d.advance(0.5);
  tap();
  d.advance(1);
  d->postDarwin("tactora.enable");
  d.advance(1);
  // Asleep until the quick-unlock window ends.
  d->screenOff();
  d.advance(10);
  d.advance(60);
}

// Locks the phone, lights the lock screen and unlocks it with an enrolled finger.
void unlockWithAFinger(testing_support::InstalledPhone& d) {
  d.advance(1);
  d.pressLock();
  d.advance(1);
  d.pressHome();
  d.advance(0.5);
  d->fingerprintMatch();
  d.advance(2);
}

TEST_P(HookTable, EveryRowReachesSpringBoardsMethodAndCallsThroughToItsOwn) {
  const Case& c = GetParam();
  const std::vector<tactora::HookRow> rows = c.table();
  const std::string plugin = c.ios == 8 ? "tactora8" : "tactora9";
  std::vector<RowCalls> calls(rows.size());
  // The injection framework loads images by name: one probe before the package's, which puts
  // itself in front of SpringBoard's own methods before the plug-in replaces them, and one after,
  // in front of what the plug-in put on the classes.
  host::ImageDef before{"0probe", [&](host::ImageInstance& image) {
                          for (size_t i = 0; i < rows.size(); ++i) {
                            host::Class* target = targetOf(*image.process, rows[i]);
                            const host::Sel sel = host::sel(rows[i].selector);
                            calls[i].springBoardHad = target && target->ownMethod(sel);
                            if (!rows[i].add)
                              noteCalls(*image.process, rows[i], [&calls, i](host::Sel cmd) {
                                ++calls[i].passedOnAs[host::selName(cmd)];
                              });
                          }
                        }};
  host::ImageDef after{
      "zprobe", [&](host::ImageInstance& image) {
        for (size_t i = 0; i < rows.size(); ++i) {
          host::Class* target = targetOf(*image.process, rows[i]);
          const host::Method* m = target ? target->lookup(host::sel(rows[i].selector)) : nullptr;
          if (m && m->imp && m->imp->owner()) calls[i].answeredBy = m->imp->owner()->name;
          noteCalls(*image.process, rows[i], [&calls, i](host::Sel) { ++calls[i].reached; });
        }
      }};
  sim::DeviceConfig config = testing_support::phoneConfig(c.version);
  simtest::injectImage(config, "0probe", "com.apple.springboard");
  simtest::injectImage(config, "zprobe", "com.apple.springboard");
  testing_support::setSettingsFile(config, {{"quickunlock", true},
                                            {"quickwake", true},
                                            {"passcode_unlock", true},
                                            {"tactora.qu.time", 5.0}});
  {
    testing_support::InstalledPhone d(config, {before, after});
    useThePhone(d);
  }
  // A phone with a passcode and Tactora switched off in its settings, where the plug-in leaves
  // more of its work to SpringBoard.
  config.passcodeLocked = true;
  testing_support::setSettingsFile(config, {{"tactora_enabled", false}});
  testing_support::InstalledPhone switchedOff(config, {before, after});
  unlockWithAFinger(switchedOff);

  for (size_t i = 0; i < rows.size(); ++i) {
    const tactora::HookRow& row = rows[i];
    SCOPED_TRACE(row.className + (row.metaclass ? " +" : " -") + row.selector);
    EXPECT_EQ(calls[i].answeredBy, plugin) << "what SpringBoard's class answers after loading";
    EXPECT_GT(calls[i].reached, 0u) << "SpringBoard or the plug-in sends it in a day's use";
    if (row.add) {
      EXPECT_FALSE(calls[i].springBoardHad) << "an added method SpringBoard's class has already";
      continue;
    }
    EXPECT_TRUE(calls[i].springBoardHad) << "a replaced method SpringBoard's class lacks";
    // Whatever the replacement passes on reaches the method it replaced, and no other.
    const std::map<std::string, size_t> onlyItsOwn{
        {row.selector,
         calls[i].passedOnAs.count(row.selector) ? calls[i].passedOnAs.at(row.selector) : 0}};
    EXPECT_EQ(calls[i].passedOnAs, onlyItsOwn);
    EXPECT_GT(onlyItsOwn.begin()->second, 0u) << "SpringBoard's own method is reached through it";
  }
}

TEST_P(HookTable, BootInstallsTheBuiltEntriesInTableOrder) {
  const Case& c = GetParam();
  const auto result = sim::scenario::runScenarioText(
      std::string("device version ") + c.version + "\nboot\nrun 0.1\n",
      tactora::installablePackage());
  ASSERT_NE(result.exitStatus, 2) << result.error;
  std::vector<std::string> installed, expected;
  for (const auto& r : result.trace) {
    if (r.op != "MSHookMessageEx" && r.op != "class_addMethod") continue;
    // The iOS 8 plug-in's own class gets its method when the monitor is made; it is no entry of
    // the table.
    if (r.args.value("class", "") == "TCQuickUnlockController") continue;
    EXPECT_EQ(r.by, c.ios == 8 ? "tactora8" : "tactora9");
    installed.push_back(host::compactText(r.args));
  }
  for (const auto& row : c.table()) {
    host::Json a = host::Json::object();
    a["class"] = row.className;
    a["meta"] = row.metaclass;
    a["selector"] = row.selector;
    a["kind"] = row.add ? "add" : "replace";
    if (row.add) a["types"] = row.types;
    expected.push_back(host::compactText(a));
  }
  EXPECT_EQ(installed, expected);
}

INSTANTIATE_TEST_SUITE_P(Variants, HookTable,
                         ::testing::Values(Case{8, &tactora::tactora8HookTable, "8.4"},
                                           Case{9, &tactora::tactora9HookTable, "9.3.5"}),
                         [](const auto& info) { return "iOS" + std::to_string(info.param.ios); });

}  // namespace
