/*
 * Loads plug-in images in two ways. The first is by scanning the injection folder: for each .dylib
 * it reads the .plist beside it, checks the plist's Filter dictionary for this process's bundle id
 * or executable name, and loads the image on a match. The second is through dlopen, which records
 * the call in the world's trace before loading the given path.
 */
#include "host/loader.h"

#include "host/context.h"
#include "host/plist.h"
#include "host/process.h"
#include "host/world.h"

namespace host {

namespace {

// True only when `key` holds an array that contains a string equal to `wanted`. A missing key or a
// non-array value answers false, and any element that is not a string is skipped.
bool listNames(const PDict& filter, const char* key, const std::string& wanted) {
  auto it = filter.find(key);
  if (it == filter.end() || !it->second.array()) return false;
  for (const PValue& v : *it->second.array())
    if (v.string() && *v.string() == wanted) return true;
  return false;
}

}  // namespace

void loadInjectedImages(Process& process) {
  const DeviceRoot& root = process.world().root();
  const std::string folder = kSubstrateFolder;
  for (const std::string& entry : root.list(folder)) {
    const std::string suffix = ".dylib";
    // For example, "tweak.dylib" gives the base "tweak". An entry that is just ".dylib" is
    // skipped, since it is no longer than the suffix.
    if (entry.size() <= suffix.size() ||
        entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string base = entry.substr(0, entry.size() - suffix.size());
    auto bytes = root.read(folder + "/" + base + ".plist");
    if (!bytes) continue;
    auto plist = parsePlist(*bytes);
    if (!plist || !plist->dict()) continue;
    auto f = plist->dict()->find("Filter");
    if (f == plist->dict()->end() || !f->second.dict()) continue;
    const PDict& filter = *f->second.dict();
    if (!listNames(filter, "Bundles", process.bundleId()) &&
        !listNames(filter, "Executables", process.name()))
      continue;
    // The load runs in this process's context with no image set as the running one.
    ContextScope scope(&process, nullptr);
    process.loadImage(folder + "/" + entry);
  }
}

void* dlopen(const char* path, int mode) {
  Process& p = currentProcess();
  // The call is recorded before the null check, so a null path is still traced, with an empty
  // path.
  p.world().recordOp("dlopen", Json{{"path", path ? path : ""}, {"mode", mode}});
  if (!path) return nullptr;
  return p.loadImage(path);
}

}  // namespace host
