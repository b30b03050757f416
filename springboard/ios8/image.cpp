// tactora8's load-time initialiser: on iOS 9 and later it only loads tactora9; below, it installs
// the iOS 8 hooks and then loads the settings.
#include "host/foundation.h"
#include "host/loader.h"
#include "springboard/images.h"
#include "springboard/settings/runtime_settings.h"
#include "springboard/startup/hook_table.h"

namespace tactora {

namespace ios8 {
namespace {

constexpr const char* kTactora9Path = "/Library/TC9/tactora9.dylib";

void start(PluginState& s) {
  // Outside SpringBoard the plug-in installs nothing, loads nothing and reads no settings.
  if (!cachedClass(s.springBoardClass, "SpringBoard")) return;
  Id device = host::send<Id()>(host::objc_getClass("UIDevice"), host::sel("currentDevice"));
  const float version =
      host::send<float()>(host::send<Id()>(device, host::sel("systemVersion")), host::sel("floatValue"));
  if (version >= 9.0f) {
    host::dlopen(kTactora9Path, host::RTLD_NOW);
    return;
  }
  installHookTable(s);
  loadStartupSettings(s);
}

}  // namespace
}  // namespace ios8

host::ImageDef tactora8Image() {
  return host::ImageDef{"tactora8", [](host::ImageInstance& image) {
                          auto state = std::make_shared<ios8::PluginState>();
                          image.state = state;
                          ios8::start(*state);
                        }};
}

std::vector<HookRow> tactora8HookTable() { return ios8::describeHookTable(); }

}  // namespace tactora
