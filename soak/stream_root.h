// The device root folder a soak stream runs in: fresh for each stream, or, for the streams that
// install the package, one that keeps the package from stream to stream and is proven to hold
// exactly what a fresh root with the package would before each stream.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace soak {

class StreamRoot {
 public:
  // A folder holding `packageFiles` (device path -> contents) and nothing else, or an empty one
  // when `packageFiles` is null; the caller installs what else the stream needs. The device run
  // in it must remove what it wrote before this goes (DeviceRoot::removeWhatItMade on a claimed
  // root).
  explicit StreamRoot(const std::map<std::string, std::string>* packageFiles);
  ~StreamRoot();
  StreamRoot(const StreamRoot&) = delete;
  StreamRoot& operator=(const StreamRoot&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Whether the package is in the folder already (it is to be installed otherwise).
  bool holdsPackage() const { return kept_ != nullptr; }

  class Kept;

 private:
  std::filesystem::path path_;
  Kept* kept_ = nullptr;  // the kept folder in use, when this is it
};

}  // namespace soak
