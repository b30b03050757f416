// The media server process, and the system vibrator library (MediaToolbox) that it and
// SpringBoard have loaded from their start.
#pragma once

#include <string>
#include <vector>

#include "host/process.h"
#include "host/world.h"

namespace sim {

// Adds MediaToolbox to a process, exporting the vibrator's functions except those in `missing`.
void addMediaToolbox(host::Process& process, const std::vector<std::string>& missing);
// Starts "mediaserverd": its system library, then its injected plug-ins.
host::Process& startMediaServer(host::World& world, const std::vector<std::string>& missing);

}  // namespace sim
