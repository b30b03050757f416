// What the SpringBoard plug-in keeps is what it holds: after boot the only objects its image made
// that are still alive are the ones it keeps for the life of the process. An object it let go of
// (the stand-in trigger once SpringBoard's own takes over, a quick-unlock controller replaced by
// the next monitor's) is freed, so a forgotten release shows here as one more live object.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "host/foundation.h"
#include "host/message.h"
#include "sim_test_support.h"
#include "support/installed_phone.h"

namespace {

using Census = std::map<std::string, size_t>;  // "image class" -> live objects

// SpringBoard's live objects that a plug-in image made.
Census pluginObjects(simtest::TestDevice& d) {
  Census out;
  for (const host::Object* o : d.springBoard().runtime().liveObjects())
    if (const host::ImageInstance* image = o->madeBy(); image && !o->immortal())
      ++out[image->name + " " + o->isa()->name()];
  return out;
}

struct BootCase {
  const char* version;
  Census kept;
};
void PrintTo(const BootCase& c, std::ostream* os) { *os << c.version; }

class PluginOwnership : public ::testing::TestWithParam<BootCase> {};

TEST_P(PluginOwnership, AfterBootOnlyWhatThePluginKeepsIsAlive) {
  testing_support::InstalledPhone d(testing_support::phoneConfig(GetParam().version));
  d.advance(1.0);
  EXPECT_EQ(pluginObjects(d), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, PluginOwnership,
    ::testing::Values(BootCase{"8.4", {{"tactora8 TCQuickUnlockController", 1}}},
                      BootCase{"9.3.5", {}}),
    [](const auto& info) { return info.index == 0 ? std::string("iOS8") : std::string("iOS9"); });

// iOS 8: every monitor SpringBoard makes gets a quick-unlock controller of its own; the one it
// replaces, registered nowhere yet, is freed.
TEST(PluginOwnershipIos8, AControllerReplacedByTheNextMonitorsIsFreed) {
  testing_support::InstalledPhone d(testing_support::phoneConfig("8.4"));
  d.advance(1.0);
  for (int i = 0; i < 3; ++i)
    d.inSpringBoard([] {
      host::send<host::Id()>(
          host::send<host::Id()>(host::objc_getClass("SBUIBiometricEventMonitor"),
                                 host::sels::alloc()),
          host::sels::init());
    });
  d.advance(1.0);
  EXPECT_EQ(pluginObjects(d)["tactora8 TCQuickUnlockController"], 1u);
}

}  // namespace
