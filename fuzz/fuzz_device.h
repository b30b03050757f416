// What the settings-file fuzz targets share: a simulated phone with the package installed whose
// settings file is the fuzz input, in a device root of its own that is removed afterwards.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "package/package.h"
#include "sim/device.h"
#include "sim/scenario/scenario.h"

namespace fuzzing {

class FuzzPhone {
 public:
  FuzzPhone(const std::string& systemVersion, bool passcode, const std::string& settings) {
    static uint64_t counter = 0;
    // Memory, not storage: every settings write syncs its file.
    const std::filesystem::path base =
        ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path();
    root_ = base / ("tactora-fuzz-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);

    static const sim::Package package = tactora::installablePackage();
    sim::DeviceConfig config;
    config.info.systemVersion = systemVersion;
    config.passcodeLocked = passcode;
    config.files = package.files;
    config.files[sim::scenario::kSettingsPath] = settings;
    device_ = std::make_unique<sim::Device>(std::move(config), root_);
    for (const auto& image : package.images) device_->registerImage(image);
    device_->boot();
  }
  ~FuzzPhone() {
    device_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  sim::Device& operator*() { return *device_; }
  sim::Device* operator->() { return device_.get(); }
  void advance(double seconds) { device_->runUntil(device_->now_ns() + int64_t(seconds * 1e9)); }

 private:
  std::filesystem::path root_;
  std::unique_ptr<sim::Device> device_;
};

}  // namespace fuzzing
