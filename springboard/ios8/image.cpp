// tactora8's load-time initialiser: on iOS 9 and later it only loads tactora9; below, it installs
// the iOS 8 hooks and then loads the settings.
#include <ios/dlfcn.h>

#include "springboard/host_classes.h"
#include "springboard/images.h"
#include "springboard/settings/runtime_settings.h"
#include "springboard/startup/hook_table.h"

namespace tactora {

namespace ios8 {
namespace {
constexpr const char* kTactora9Path = "/Library/TC9/tactora9.dylib";
}  // namespace
}  // namespace ios8

void tactora8Constructor() {
  using namespace ios8;
  // Outside SpringBoard the plug-in installs nothing, loads nothing and reads no settings.
  if (!hostClass(&HostClasses::springBoard, "SpringBoard")) return;
  // Initialisers run before SpringBoard's run loop has a pool: what they autorelease drains here.
  ios::AutoreleasePoolScope pool;
  id device = ios::msgSend<id()>(ios::objc_getClass("UIDevice"), "currentDevice"_sel);
  const float version =
      ios::msgSend<float()>(ios::msgSend<id()>(device, "systemVersion"_sel), "floatValue"_sel);
  if (version >= 9.0f) {
    ios::dlopen(kTactora9Path, ios::RTLD_NOW);
    return;
  }
  installHookTable();
  loadStartupSettings();
}

}  // namespace tactora
