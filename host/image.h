// Loadable images: a plug-in (or a system library) as the device loads it into a process. Each
// loaded image gets its own state object for its process-wide variables and may export
// functions by name for dlsym.
#pragma once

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

struct Symbol {
  const std::type_info* signature;
  std::shared_ptr<void> fn;  // a std::function of that signature
};

struct ImageInstance {
  std::string name;  // the image's name ("tactora8")
  std::string path;  // the device path it was loaded from
  Process* process = nullptr;
  std::shared_ptr<void> state;  // the image's own process-wide variables
  std::map<std::string, Symbol> exports;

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

  template <class Sig>
  void exportFunction(const std::string& symbol, std::function<Sig> fn) {
    exports[symbol] = Symbol{&typeid(Sig), std::make_shared<std::function<Sig>>(std::move(fn))};
  }
};

struct ImageDef {
  std::string name;
  // Runs the image's load-time initialisers, in their order, inside the loading process.
  std::function<void(ImageInstance&)> load;
};

// A symbol's function, type-checked: throws SignatureMismatch when it has another signature.
template <class Sig>
const std::function<Sig>& symbolAs(const Symbol& s) {
  if (*s.signature != typeid(Sig))
    throw SignatureMismatch("symbol is " + demangle(*s.signature) + ", not " +
                            demangle(typeid(Sig)));
  return *static_cast<const std::function<Sig>*>(s.fn.get());
}

// The first line of an image file in the device root: "tactora-image <name>".
inline constexpr const char* kImageFileMagic = "tactora-image ";

}  // namespace host
