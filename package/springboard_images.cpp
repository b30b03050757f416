/*
 * Wraps the SpringBoard plug-in's initialisers as image definitions the simulated device runs on
 * load.
 */
#include "package/springboard_images.h"

#include "springboard/images.h"

namespace tactora {

host::ImageDef tactora8Image() {
  return host::ImageDef{"tactora8", [](host::ImageInstance&) { tactora8Constructor(); }};
}

host::ImageDef tactora9Image() {
  // The settings initialiser runs before the hook initialiser, the same order as the device's
  // load-time entry.
  return host::ImageDef{"tactora9", [](host::ImageInstance&) {
                          tactora9SettingsInitialiser();
                          tactora9HookInitialiser();
                        }};
}

}  // namespace tactora
