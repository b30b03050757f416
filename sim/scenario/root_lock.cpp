/*
 * Claims a device root by creating a marker file with O_EXCL, then accepts the root only when the
 * marker is its sole entry. Each failure returns nothing, with a message in error, and the
 * destructor deletes the marker.
 */
#include "sim/scenario/root_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim::scenario {

std::optional<RootLock> RootLock::acquire(const std::filesystem::path& root, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  if (ec) {
    error = "cannot create the device root " + root.string() + ": " + ec.message();
    return std::nullopt;
  }
  const std::filesystem::path marker = root / kMarker;
  // O_EXCL makes the claim atomic: of two runs starting together, exactly one creates the file.
  const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST)
      error = "device root " + root.string() + " is in use by another run (" + marker.string() +
              " exists; remove it if no run is going on)";
    else
      error = "cannot claim the device root " + root.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  ::close(fd);
  // The lock exists before the emptiness check, so returning nothing for a non-empty or unreadable
  // root destroys it and removes the marker again.
  RootLock lock(marker);
  for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
    if (entry.path().filename() == kMarker) continue;
    error = "device root " + root.string() + " is not empty; a run starts from a clean phone";
    return std::nullopt;
  }
  if (ec) {
    error = "cannot read the device root " + root.string() + ": " + ec.message();
    return std::nullopt;
  }
  return lock;
}

RootLock::~RootLock() {
  // A moved-from lock has an empty path and removes nothing, and removal errors are swallowed, so
  // the destructor never throws.
  if (marker_.empty()) return;
  std::error_code ec;
  std::filesystem::remove(marker_, ec);
}

}  // namespace sim::scenario
