// The phone's file system: a real folder on the host standing for "/". Every absolute path the
// system uses resolves inside it; no path (through "..", or a symbolic link) can leave it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

class DeviceRoot {
 public:
  // `folder` is created if missing.
  explicit DeviceRoot(std::filesystem::path folder);

  const std::filesystem::path& folder() const { return folder_; }

  // The host path for a device path, or nothing when the device path is not absolute or would
  // leave the root (lexically through "..", or through a symbolic link on the way).
  std::optional<std::filesystem::path> resolve(const std::string& devicePath) const;

  bool exists(const std::string& devicePath) const;  // false for paths that cannot resolve
  std::optional<std::string> read(const std::string& devicePath) const;
  // Writes the whole file, creating parent folders. Atomic: the data go to a temporary file in the
  // same folder, are flushed to disk, and the temporary file is renamed over the target.
  // Returns false (and leaves any previous file in place) on failure.
  bool writeAtomically(const std::string& devicePath, const std::string& data) const;
  bool remove(const std::string& devicePath) const;
  // Names (not paths) of the entries of a device folder, sorted; empty when absent.
  std::vector<std::string> list(const std::string& deviceFolder) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace host
