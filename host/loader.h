// Loading code: the code-injection framework's stand-in, which loads each plug-in image into the
// processes its filter names, and dlopen/dlsym inside the simulated device.
#pragma once

#include <string>

#include "host/image.h"

namespace host {

class Process;

// Where the injection framework finds its plug-ins: each "<name>.dylib" there may have a filter
// "<name>.plist" beside it, {Filter = {Bundles = (...); Executables = (...)}}. An image without a
// filter, or whose filter names neither the process's bundle nor its executable, is not loaded.
inline constexpr const char* kSubstrateFolder = "/Library/MobileSubstrate/DynamicLibraries";
void loadInjectedImages(Process& process);

inline constexpr int RTLD_NOW = 2;
inline void* const RTLD_DEFAULT = reinterpret_cast<void*>(intptr_t(-2));

// Loads the image file at a device path into the running process; the image's handle, or null
// when the file is absent or is no image.
void* dlopen(const char* path, int mode);

}  // namespace host
