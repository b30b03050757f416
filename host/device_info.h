// What kind of phone the simulated device is: the answers of UIDevice, UIScreen and uname.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace host {

struct DeviceInfo {
  std::string systemVersion = "9.3.5";
  std::string model = "iPhone7,2";  // uname's machine field
  double screenWidth = 375.0;       // UIScreen bounds, points
  double screenHeight = 667.0;
  // UIDevice userInterfaceIdiom: 0 phone, 1 pad; nothing when the device does not answer it.
  std::optional<long> idiom = 0;
  uint64_t seed = 1;  // seeds every random choice the device makes
  // The largest property-list file the device's readers take and its writers write (at most
  // host::kMaxPlistBytes, 16 MiB); a test of the limit sets a small one.
  size_t maxPlistBytes = size_t{16} << 20;
};

}  // namespace host
