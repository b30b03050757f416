// Loading: the injection framework's filters, dlopen/dlsym by path and name, fresh state per
// loaded image, and the device root as the only file system.
#include <gtest/gtest.h>
#include <ios/dlfcn.h>
#include <ios/image.h>

#include "host/context.h"
#include "host/foundation.h"
#include "host/loader.h"
#include "host/process.h"
#include "host/world.h"
#include "temp_root.h"

using namespace host;

namespace {

// Reached through ios::imageStatic, so each loaded image instance gets its own Counter; the state
// test expects every instance to have counted exactly one load.
struct Counter {
  int loads = 0;
};

// Exported by countingImage as "twice", so the dlsym tests can look it up and call it as int(int):
// 21 gives 42.
int twice(int v) { return 2 * v; }

// Each time the image loads, its init counts the load in its own Counter, exports twice and logs
// "<image> in <process>". The log therefore shows which processes loaded which images, in load
// order.
ImageDef countingImage(const std::string& name, std::vector<std::string>* log) {
  return ImageDef{name, [name, log](ImageInstance& self) {
                    ios::imageStatic<Counter>().loads++;
                    self.exportAddress("twice", &twice);
                    log->push_back(name + " in " + currentProcess().name());
                  }};
}

// Builds a filter plist of the form {Filter: {key: [name]}}; the tests use "Bundles" to match by
// bundle id and "Executables" to match by process name.
std::string filter(const std::string& key, const std::string& name) {
  return toXmlPlist(PValue(PDict{{"Filter", PValue(PDict{{key, PValue(PArray{PValue(name)})}})}}));
}

// Each test gets a new temporary device root, so files installed by one test are never seen by
// another.
class LoaderTest : public ::testing::Test {
 protected:
  testing_support::TempRoot root;
  World world{DeviceInfo{}, root.path()};
  std::vector<std::string> log;

  // ASSERT_TRUE inside a void helper returns only from the helper, not from the test; a failed
  // write is still reported.
  void install(const std::string& path, const std::string& contents) {
    ASSERT_TRUE(world.root().writeAtomically(path, contents));
  }
};

TEST_F(LoaderTest, InjectionFollowsEachImagesFilter) {
  world.registerImage(countingImage("tactora8", &log));
  world.registerImage(countingImage("tc_mediaserv", &log));
  install("/Library/MobileSubstrate/DynamicLibraries/tactora8.dylib", "tactora-image tactora8\n");
  install("/Library/MobileSubstrate/DynamicLibraries/tactora8.plist",
          filter("Bundles", "com.apple.springboard"));
  install("/Library/MobileSubstrate/DynamicLibraries/tc_mediaserv.dylib",
          "tactora-image tc_mediaserv\n");
  install("/Library/MobileSubstrate/DynamicLibraries/tc_mediaserv.plist",
          filter("Executables", "mediaserverd"));
  // An image without a filter is not injected anywhere.
  install("/Library/MobileSubstrate/DynamicLibraries/stray.dylib", "tactora-image tactora8\n");
  // The log follows the order processes are added here: mediaserverd first, then SpringBoard;
  // Preferences matches no filter, and stray.dylib has no plist.
  for (auto [name, bundle] : {std::pair{"mediaserverd", "com.apple.mediaserverd"},
                              std::pair{"SpringBoard", "com.apple.springboard"},
                              std::pair{"Preferences", "com.apple.Preferences"}})
    loadInjectedImages(world.addProcess(name, bundle));
  EXPECT_EQ(log,
            (std::vector<std::string>{"tc_mediaserv in mediaserverd", "tactora8 in SpringBoard"}));
}

TEST_F(LoaderTest, DlopenLoadsOnlyPresentImagesOnceEach) {
  world.registerImage(countingImage("tactora9", &log));
  Process& sb = world.addProcess("SpringBoard", "com.apple.springboard");
  // Before the file exists, dlopen returns null and the image's init does not run.
  sb.run([&] { EXPECT_EQ(dlopen("/Library/TC9/tactora9.dylib", RTLD_NOW), nullptr); });
  install("/Library/TC9/tactora9.dylib", "tactora-image tactora9\n");
  install("/Library/TC9/other.dylib", "not an image");
  sb.run([&] {
    void* h = dlopen("/Library/TC9/tactora9.dylib", RTLD_NOW);
    ASSERT_NE(h, nullptr);
    // A second dlopen of the same path returns the same handle without running init again, so the
    // log holds one line.
    EXPECT_EQ(dlopen("/Library/TC9/tactora9.dylib", RTLD_NOW), h);
    EXPECT_EQ(dlopen("/Library/TC9/other.dylib", RTLD_NOW), nullptr);
    // A path that climbs above the device root is not resolved outside it.
    EXPECT_EQ(dlopen("/../../etc/passwd", RTLD_NOW), nullptr);
    void* exported = ios::dlsym(ios::RTLD_DEFAULT, "twice");
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(ios::symbolAs<int(int)>(ios::RTLD_DEFAULT, "twice")(21), 42);
    // symbolAs compares the requested signature with the exported one and throws when they differ.
    EXPECT_THROW(ios::symbolAs<void(int)>(ios::RTLD_DEFAULT, "twice"), SignatureMismatch);
    EXPECT_EQ(ios::dlsym(ios::RTLD_DEFAULT, "absent"), nullptr);
    EXPECT_EQ(ios::dlsym(h, "twice"), exported);
  });
  EXPECT_EQ(log, (std::vector<std::string>{"tactora9 in SpringBoard"}));
}

TEST_F(LoaderTest, EachLoadedImageGetsItsOwnState) {
  testing_support::TempRoot otherRoot;
  World other{DeviceInfo{}, otherRoot.path()};
  std::vector<Counter*> states;
  // Two worlds with two processes each give four loaded instances; all must count one load and sit
  // at distinct addresses.
  for (World* w : {&world, &other}) {
    w->registerImage(countingImage("tactora9", &log));
    ASSERT_TRUE(
        w->root().writeAtomically("/Library/TC9/tactora9.dylib", "tactora-image tactora9\n"));
    for (const char* procName : {"SpringBoard", "Preferences"}) {
      Process& p = w->addProcess(procName, procName);
      p.run([&] { dlopen("/Library/TC9/tactora9.dylib", RTLD_NOW); });
      // The image dlopen just loaded is the last in the process's list; ContextScope makes
      // imageStatic resolve to that image's state.
      ImageInstance* image = p.images().back().get();
      states.push_back(p.run([&] {
        ContextScope inImage(&p, image);
        return &ios::imageStatic<Counter>();
      }));
    }
  }
  ASSERT_EQ(states.size(), 4u);
  for (size_t i = 0; i < states.size(); ++i) {
    EXPECT_EQ(states[i]->loads, 1);
    for (size_t j = i + 1; j < states.size(); ++j) EXPECT_NE(states[i], states[j]);
  }
}

TEST_F(LoaderTest, FilesSeenByThePlatformStayInsideTheDeviceRoot) {
  Process& sb = world.addProcess("SpringBoard", "com.apple.springboard");
  install("/var/mobile/Library/Preferences/x.plist",
          toXmlPlist(PValue(PDict{{"k", PValue(true)}})));
  sb.run([&] {
    Id fm = send<Id()>(objc_getClass("NSFileManager"), sel("defaultManager"));
    EXPECT_TRUE(send<bool(Id)>(fm, sel("fileExistsAtPath:"),
                               makeString("/var/mobile/Library/Preferences/x.plist")));
    // Paths whose ".." parts would climb past the device root are reported missing, both by
    // NSFileManager and by dictionaryWithContentsOfFile.
    EXPECT_FALSE(send<bool(Id)>(fm, sel("fileExistsAtPath:"),
                                makeString("/var/mobile/../../../../etc/passwd")));
    EXPECT_TRUE(
        dictionaryWithContentsOfFile("/var/mobile/Library/Preferences/x.plist").has_value());
    EXPECT_FALSE(dictionaryWithContentsOfFile("/var/mobile/../../../../etc/hostname").has_value());
  });
}

}  // namespace
