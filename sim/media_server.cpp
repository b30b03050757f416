#include "sim/media_server.h"

#include <ios/media.h>

#include <algorithm>

#include "host/loader.h"

namespace sim {

void addMediaToolbox(host::Process& process, const std::vector<std::string>& missing) {
  host::ImageInstance& image = process.addSystemImage("MediaToolbox");
  auto exported = [&missing](const std::string& name) {
    return std::find(missing.begin(), missing.end(), name) == missing.end();
  };
  if (exported("FigVibratorInitialize"))
    image.exportAddress("FigVibratorInitialize", &ios::FigVibratorInitialize);
  if (exported("FigVibratorPlayVibrationWithDictionary"))
    image.exportAddress("FigVibratorPlayVibrationWithDictionary",
                        &ios::FigVibratorPlayVibrationWithDictionary);
}

host::Process& startMediaServer(host::World& world, const std::vector<std::string>& missing) {
  host::Process& p = world.addProcess("mediaserverd", "com.apple.mediaserverd");
  addMediaToolbox(p, missing);
  host::loadInjectedImages(p);
  world.record(p.name(), "started");
  return p;
}

}  // namespace sim
