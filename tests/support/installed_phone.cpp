/*
 * Builds booted test phones with the package installed. Package files are merged into the device
 * configuration without replacing any file the test supplied. The package's images are registered
 * after any other images the test passes. The package is built once and shared by every phone in
 * the process.
 */
#include "support/installed_phone.h"

#include <utility>

#include "package/package.h"
#include "sim/settings_app.h"

namespace testing_support {

namespace {

// Built once: every phone of a test run installs the same package.
const sim::Package& package() {
  // A function-local static is built on the first call; C++ makes that initialisation thread-safe,
  // and later calls return the same object.
  static const sim::Package p = tactora::installablePackage();
  return p;
}

sim::DeviceConfig withPackageFiles(sim::DeviceConfig config) {
  addPackageFiles(config);
  return config;
}

std::vector<host::ImageDef> withPackageImages(std::vector<host::ImageDef> images) {
  // The package's images are appended after the test's own images.
  images.insert(images.end(), package().images.begin(), package().images.end());
  return images;
}

}  // namespace

sim::DeviceConfig phoneConfig(const std::string& systemVersion) {
  return simtest::configFor(systemVersion);
}

void setSettingsFile(sim::DeviceConfig& config, const host::PDict& settings, PlistForm form) {
  const host::PValue value(settings);
  // The settings file path gets either XML or binary plist bytes of the same dictionary.
  config.files[sim::kSettingsFile] =
      form == PlistForm::Xml ? host::toXmlPlist(value) : host::toBinaryPlist(value);
}

void addPackageFiles(sim::DeviceConfig& config) {
  // emplace leaves an existing key alone, so a file the test already put at a package path keeps
  // the test's contents.
  for (const auto& [path, contents] : package().files) config.files.emplace(path, contents);
}

void registerPackageImages(sim::Device& device) {
  for (const auto& image : package().images) device.registerImage(image);
}

InstalledPhone::InstalledPhone(sim::DeviceConfig config, std::vector<host::ImageDef> otherImages)
    : simtest::TestDevice(withPackageFiles(std::move(config)),
                          withPackageImages(std::move(otherImages))) {}

}  // namespace testing_support
