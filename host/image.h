// Loadable images: a plug-in (or a system library) as the device loads it into a process. Each
// loaded image gets its own process-wide variables and may export functions and variables by
// name for dlsym.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "host/imp.h"

namespace host {

class Process;

// A number never given to two loaded images (0 is none), so that what is cached for one load is
// never served to another made at the same address.
inline uint64_t nextImageSerial() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

struct ImageInstance {
  std::string name;  // the image's name ("tactora8")
  std::string path;  // the device path it was loaded from
  Process* process = nullptr;
  // What dlsym answers: the address of a function or variable, and its type.
  struct Address {
    void* address;
    const std::type_info* type;
  };
  std::map<std::string, Address> addresses = {};
  template <class T>
  void exportAddress(const std::string& symbol, T* address) {
    void* p;
    if constexpr (std::is_function_v<T>)
      p = reinterpret_cast<void*>(reinterpret_cast<void (*)()>(address));
    else
      p = const_cast<void*>(static_cast<const void*>(address));
    addresses[symbol] = Address{p, &typeid(T)};
  }

  // The image's own process-wide variables (ios::imageStatic), one per type, made on first use.
  std::vector<std::pair<const std::type_info*, std::shared_ptr<void>>> statics = {};
  // Last, so that the fields above can be given in order.
  const uint64_t serial = nextImageSerial();
};

struct ImageDef {
  std::string name;
  // Runs the image's load-time initialisers, in their order, inside the loading process.
  std::function<void(ImageInstance&)> load;
};

// The first line of an image file in the device root: "tactora-image <name>".
inline constexpr const char* kImageFileMagic = "tactora-image ";

}  // namespace host
