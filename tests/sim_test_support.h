// Helpers for the simulated device's tests: a device booted in a fresh device root of its own,
// virtual time in seconds, plug-in images injected into a process, and look-ups in the trace.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/foundation.h"
#include "host/loader.h"
#include "host/process.h"
#include "sim/device.h"
#include "temp_root.h"

namespace simtest {

inline sim::DeviceConfig configFor(const std::string& systemVersion) {
  sim::DeviceConfig c;
  c.info.systemVersion = systemVersion;
  return c;
}

// An image file and its filter, so that the injection framework loads image `name` into the
// process with bundle identifier `bundleId`.
inline void injectImage(sim::DeviceConfig& config, const std::string& name,
                        const std::string& bundleId) {
  const std::string folder = host::kSubstrateFolder;
  config.files[folder + "/" + name + ".dylib"] = std::string(host::kImageFileMagic) + name + "\n";
  host::PDict filter{{"Filter", host::PDict{{"Bundles", host::PArray{bundleId}}}}};
  config.files[folder + "/" + name + ".plist"] = host::toXmlPlist(host::PValue(filter));
}

// A device in its own root; `images` are registered before it boots.
class TestDevice {
 public:
  explicit TestDevice(sim::DeviceConfig config, std::vector<host::ImageDef> images = {})
      : device_(std::move(config), root_.path()) {
    for (auto& image : images) device_.registerImage(std::move(image));
    device_.boot();
  }

  sim::Device& operator*() { return device_; }
  sim::Device* operator->() { return &device_; }

  host::Process& springBoard() { return *device_.world().process("SpringBoard"); }

  // Runs `fn` as code inside SpringBoard (as a test stand-in for a plug-in's call would).
  template <class F>
  decltype(auto) inSpringBoard(F&& fn) {
    return springBoard().run(std::forward<F>(fn));
  }

  void advance(double seconds) { device_.runUntil(device_.now_ns() + host::secondsToNs(seconds)); }
  void pressHome() {
    device_.homeButton(true);
    device_.homeButton(false);
  }
  void pressLock() {
    device_.lockButton(true);
    device_.lockButton(false);
  }

  // The device records "device.<what>", in order.
  std::vector<host::TraceRecord> records(const std::string& what) {
    std::vector<host::TraceRecord> out;
    for (const auto& r : device_.world().trace().records())
      if (r.op == "device." + what) out.push_back(r);
    return out;
  }
  size_t count(const std::string& what) { return records(what).size(); }
  // Every record's op, in order, from the `from`th record on.
  std::vector<std::string> opsSince(size_t from) {
    std::vector<std::string> out;
    const auto& all = device_.world().trace().records();
    for (size_t i = from; i < all.size(); ++i) out.push_back(all[i].op);
    return out;
  }
  size_t traceSize() { return device_.world().trace().records().size(); }

 private:
  testing_support::TempRoot root_;
  sim::Device device_;
};

}  // namespace simtest
