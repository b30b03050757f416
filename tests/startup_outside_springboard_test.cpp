// Start-up in a process that is not SpringBoard: tactora8 does nothing at all there, and
// tactora9's settings initialiser does nothing while its hook initialiser still runs.
#include <gtest/gtest.h>

#include "host/loader.h"
#include "host/plist.h"
#include "host/process.h"
#include "host/world.h"
#include "package/package.h"
#include "temp_root.h"

using namespace host;

namespace {

struct Case {
  const char* path;
  bool hooksInstalled;
};

// The case's name stands for it in test names: the default would print its bytes, addresses
// that change from build to build.
void PrintTo(const Case& c, std::ostream* os) { *os << c.path; }

class OutsideSpringBoard : public ::testing::TestWithParam<Case> {};

TEST_P(OutsideSpringBoard, LoadsWithoutTouchingTheProcess) {
  testing_support::TempRoot root;
  World world{DeviceInfo{}, root.path()};
  const sim::Package package = tactora::installablePackage();
  for (const auto& def : package.images) world.registerImage(def);
  for (const auto& [path, contents] : package.files)
    ASSERT_TRUE(world.root().writeAtomically(path, contents));
  ASSERT_TRUE(
      world.root().writeAtomically("/var/mobile/Library/Preferences/com.brindlefox.tactora.plist",
                                   toXmlPlist(PValue(PDict{{"vibrate", PValue(false)}}))));
  Process& prefs = world.addProcess("Preferences", "com.apple.Preferences");
  prefs.run([&] { ASSERT_NE(dlopen(GetParam().path, RTLD_NOW), nullptr); });
  world.runUntil(secondsToNs(1));

  bool hooks = false;
  for (const auto& r : world.trace().records()) {
    if (r.by == "device") continue;
    EXPECT_TRUE(r.op == "MSHookMessageEx" || r.op == "class_addMethod") << toText(r);
    if (r.op == "MSHookMessageEx" || r.op == "class_addMethod") {
      hooks = true;
      EXPECT_EQ(r.args["class"], nullptr) << "no SpringBoard class exists here: " << toText(r);
    }
  }
  EXPECT_EQ(hooks, GetParam().hooksInstalled);
}

INSTANTIATE_TEST_SUITE_P(Images, OutsideSpringBoard,
                         ::testing::Values(Case{tactora::kTactora8Path, false},
                                           Case{tactora::kTactora9Path, true}),
                         [](const auto& info) {
                           return info.index == 0 ? "tactora8" : "tactora9";
                         });

}  // namespace
