/*
 * Builds the named system libraries that plug-ins look up, and starts the media server process.
 * addLibrary adds a system image to a process and exports each name and address pair, except names
 * in the missing list, so a test can make a single look-up fail. MediaToolbox goes into both the
 * media server and SpringBoard, and SpringBoard also gets AudioToolbox and GraphicsServices. The
 * media server gets its library before its injected images load, so plug-ins can find its exports
 * during their own start-up.
 */
#include "sim/media_server.h"

#include <algorithm>
#include <utility>

#include "host/loader.h"
#include "host/private_symbols.h"

namespace sim {

namespace {

// A system library exporting each of `symbols` (name, address) not in `missing`.
template <class... T>
void addLibrary(host::Process& process, const std::string& name,
                const std::vector<std::string>& missing, std::pair<const char*, T*>... symbols) {
  host::ImageInstance& image = process.addSystemImage(name);
  // The fold below visits the pairs in argument order and skips any name listed in `missing`. The
  // image itself is still added. For example, missing {"FigVibratorInitialize"} leaves
  // MediaToolbox exporting only FigVibratorPlayVibrationWithDictionary.
  auto exported = [&missing](const std::string& symbol) {
    return std::find(missing.begin(), missing.end(), symbol) == missing.end();
  };
  ((exported(symbols.first) ? image.exportAddress(symbols.first, symbols.second) : void()), ...);
}

}  // namespace

void addMediaToolbox(host::Process& process, const std::vector<std::string>& missing) {
  addLibrary(process, "MediaToolbox", missing,
             std::pair<const char*, ios::FigVibratorInitializeFn*>{
                 "FigVibratorInitialize", &host::exported::FigVibratorInitialize},
             std::pair<const char*, ios::FigVibratorPlayVibrationWithDictionaryFn*>{
                 "FigVibratorPlayVibrationWithDictionary",
                 &host::exported::FigVibratorPlayVibrationWithDictionary});
}

void addSpringBoardPrivateLibraries(host::Process& process,
                                    const std::vector<std::string>& missing) {
  addMediaToolbox(process, missing);
  addLibrary(process, "AudioToolbox", missing,
             std::pair<const char*, ios::AudioServicesPlaySystemSoundWithVibrationFn*>{
                 "AudioServicesPlaySystemSoundWithVibration",
                 &host::exported::AudioServicesPlaySystemSoundWithVibration});
  addLibrary(process, "GraphicsServices", missing,
             std::pair<const char*, ios::GSCurrentEventTimestampFn*>{
                 "GSCurrentEventTimestamp", &host::exported::GSCurrentEventTimestamp},
             std::pair<const char*, ios::GSEventCreateWithEventRecordFn*>{
                 "GSEventCreateWithEventRecord", &host::exported::GSEventCreateWithEventRecord});
}

host::Process& startMediaServer(host::World& world, const std::vector<std::string>& missing) {
  host::Process& p = world.addProcess("mediaserverd", "com.apple.mediaserverd");
  addMediaToolbox(p, missing);
  // Plug-ins load only after MediaToolbox has been added, so look-ups made while they load can
  // find it. The "started" record is written after their loading.
  host::loadInjectedImages(p);
  world.record(p.name(), "started");
  return p;
}

}  // namespace sim
