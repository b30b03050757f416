// tactora9's two load-time initialisers, in the order the loader runs them: the settings first
// (only inside SpringBoard), then the iOS 9 hooks.
#include "host/runtime.h"
#include "springboard/images.h"
#include "springboard/settings/runtime_settings.h"
#include "springboard/startup/hook_table.h"

namespace tactora {

namespace ios9 {
namespace {

void settingsInitialiser(PluginState& s) {
  if (!cachedClass(s.springBoardClass, "SpringBoard")) return;
  loadStartupSettings(s);
}

// Counts on having been loaded by tactora8 inside SpringBoard on iOS 9 or later.
void hookInitialiser(PluginState& s) { installHookTable(s); }

}  // namespace
}  // namespace ios9

host::ImageDef tactora9Image() {
  return host::ImageDef{"tactora9", [](host::ImageInstance& image) {
                          auto state = std::make_shared<ios9::PluginState>();
                          image.state = state;
                          ios9::settingsInitialiser(*state);
                          ios9::hookInitialiser(*state);
                        }};
}

std::vector<HookRow> tactora9HookTable() { return ios9::describeHookTable(); }

}  // namespace tactora
