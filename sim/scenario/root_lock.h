// A claim on a device-root folder for the length of one run: a marker file created exclusively
// inside it, so that two runs given the same folder at once cannot both boot a phone on it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sim::scenario {

class RootLock {
 public:
  // The marker's name inside the root; the device never looks at it.
  static constexpr const char* kMarker = ".tactora-sim.lock";

  // Creates the folder when absent and claims it; nothing, with `error` set, when another run
  // holds it, when it is not empty (a run starts from a clean phone), or when it cannot be made.
  static std::optional<RootLock> acquire(const std::filesystem::path& root, std::string& error);

  RootLock(RootLock&& other) noexcept : marker_(std::move(other.marker_)) { other.marker_.clear(); }
  RootLock& operator=(RootLock&&) = delete;
  RootLock(const RootLock&) = delete;
  RootLock& operator=(const RootLock&) = delete;
  ~RootLock();

 private:
  explicit RootLock(std::filesystem::path marker) : marker_(std::move(marker)) {}
  std::filesystem::path marker_;
};

}  // namespace sim::scenario
