// A bare SpringBoard process with the iOS 9 plug-in's state, for tests that look inside that
// state where no effect on the device shows it. Only files built with TACTORA_IOS=9 include it.
#pragma once

#include <gtest/gtest.h>

#include "host/process.h"
#include "host/world.h"
#include "springboard/state.h"
#include "temp_root.h"

namespace testing_support {

class PluginFixture : public ::testing::Test {
 protected:
  TempRoot root;
  host::World world{host::DeviceInfo{}, root.path()};
  host::Process& sb = world.addProcess("SpringBoard", "com.apple.springboard");
  host::ImageInstance image{"tactora9", "/Library/TC9/tactora9.dylib", &sb, nullptr, {}};
  tactora::ios9::PluginState s;
};

}  // namespace testing_support
