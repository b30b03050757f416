// A bare SpringBoard process (with its private libraries) with an image of the iOS 9 plug-in, for
// tests that look inside the plug-in's state where no effect on the device shows it, and the helper
// that reads an image's state: from inside the image's own context, as the image's code reaches it.
#pragma once

#include <gtest/gtest.h>
#include <ios/image.h>

#include "host/context.h"
#include "host/process.h"
#include "host/world.h"
#include "sim/media_server.h"
#include "temp_root.h"

namespace testing_support {

// The image's own variable of type T (a plug-in state struct), made on first use as the image's
// code would make it. The reference stays valid while the image is loaded.
template <class T>
T& imageState(host::Process& process, const host::ImageInstance& image) {
  host::ContextScope scope(&process, &image);
  return ios::imageStatic<T>();
}

class PluginFixture : public ::testing::Test {
 protected:
  TempRoot root;
  host::World world{host::DeviceInfo{}, root.path()};
  host::Process& sb = world.addProcess("SpringBoard", "com.apple.springboard");
  host::ImageInstance image{"tactora9", "/Library/TC9/tactora9.dylib", &sb};

  // The private libraries whose functions the plug-in finds by name (event records, vibration).
  PluginFixture() { sim::addSpringBoardPrivateLibraries(sb, {}); }

  template <class T>
  T& state() {
    return imageState<T>(sb, image);
  }
  // Runs plug-in code as the image's own, in SpringBoard.
  template <class F>
  decltype(auto) inPlugin(F&& fn) {
    host::ContextScope scope(&sb, &image);
    return fn();
  }
};

}  // namespace testing_support
