// tactora9's two load-time initialisers, in the order the loader runs them: the settings first
// (only inside SpringBoard), then the iOS 9 hooks.
#include "springboard/host_classes.h"
#include "springboard/images.h"
#include "springboard/settings/runtime_settings.h"
#include "springboard/startup/hook_table.h"

namespace tactora {

void tactora9SettingsInitialiser() {
  using namespace ios9;
  if (!hostClass(&HostClasses::springBoard, "SpringBoard")) return;
  // Initialisers run before SpringBoard's run loop has a pool: what they autorelease drains here.
  ios::AutoreleasePoolScope pool;
  loadStartupSettings();
}

// Counts on having been loaded by tactora8 inside SpringBoard on iOS 9 or later.
void tactora9HookInitialiser() {
  ios::AutoreleasePoolScope pool;
  ios9::installHookTable();
}

}  // namespace tactora
