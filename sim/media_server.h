// The media server process, and the private system libraries that plug-ins reach by name: the
// vibrator's (MediaToolbox), loaded by the media server and SpringBoard from their start, and
// SpringBoard's system sounds (AudioToolbox) and event records (GraphicsServices).
#pragma once

#include <string>
#include <vector>

#include "host/process.h"
#include "host/world.h"

namespace sim {

// Adds MediaToolbox to a process, exporting the vibrator's functions except those in `missing`.
void addMediaToolbox(host::Process& process, const std::vector<std::string>& missing);
// Adds SpringBoard's private libraries (MediaToolbox, AudioToolbox, GraphicsServices), exporting
// their functions except those in `missing`.
void addSpringBoardPrivateLibraries(host::Process& process,
                                    const std::vector<std::string>& missing);
// Starts "mediaserverd": its system library, then its injected plug-ins.
host::Process& startMediaServer(host::World& world, const std::vector<std::string>& missing);

}  // namespace sim
