#include "support/installed_phone.h"

#include <utility>

#include "package/package.h"
#include "sim/settings_app.h"

namespace testing_support {

namespace {

// Built once: every phone of a test run installs the same package.
const sim::Package& package() {
  static const sim::Package p = tactora::installablePackage();
  return p;
}

sim::DeviceConfig withPackageFiles(sim::DeviceConfig config) {
  addPackageFiles(config);
  return config;
}

}  // namespace

sim::DeviceConfig phoneConfig(const std::string& systemVersion) {
  return simtest::configFor(systemVersion);
}

void setSettingsFile(sim::DeviceConfig& config, const host::PDict& settings, PlistForm form) {
  const host::PValue value(settings);
  config.files[sim::kSettingsFile] =
      form == PlistForm::Xml ? host::toXmlPlist(value) : host::toBinaryPlist(value);
}

void addPackageFiles(sim::DeviceConfig& config) {
  for (const auto& [path, contents] : package().files) config.files.emplace(path, contents);
}

void registerPackageImages(sim::Device& device) {
  for (const auto& image : package().images) device.registerImage(image);
}

InstalledPhone::InstalledPhone(sim::DeviceConfig config)
    : simtest::TestDevice(withPackageFiles(std::move(config)), package().images) {}

}  // namespace testing_support
