/*
 * Wraps the media-server plug-in's and the Settings pane's initialisers as image definitions whose
 * load callback ignores the instance.
 */
#include "package/settings_images.h"

#include "mediaserv/mediaserv.h"
#include "prefs/pane.h"

namespace tactora {

host::ImageDef tcMediaservImage() {
  return host::ImageDef{"tc_mediaserv", [](host::ImageInstance&) { tcMediaservConstructor(); }};
}

host::ImageDef tactoraPaneImage() {
  return host::ImageDef{"Tactora", [](host::ImageInstance&) { tactoraPaneConstructor(); }};
}

}  // namespace tactora
