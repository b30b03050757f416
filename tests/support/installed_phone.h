// A simulated phone with the package installed from its file tree, booted in a device root of its
// own: where the tests of the plug-ins on a whole phone start. What differs between them (the iOS
// version, model, screen, passcode, the settings file, other files, apps and classes) is the
// device configuration they pass.
#pragma once

#include <string>
#include <vector>

#include "host/image.h"
#include "host/plist.h"
#include "sim/device.h"
#include "sim_test_support.h"

namespace testing_support {

// A phone of this iOS version, as SpringBoard's defaults make it, before anything is installed.
sim::DeviceConfig phoneConfig(const std::string& systemVersion = "9.3.5");

// How a settings file is written: as the pane writes it, or in the binary form.
enum class PlistForm { Xml, Binary };

// Makes `settings` the settings file the phone boots with.
void setSettingsFile(sim::DeviceConfig& config, const host::PDict& settings,
                     PlistForm form = PlistForm::Xml);

// Puts the package's files into `config` beneath its own: a file the test gave keeps its
// contents, which adds to or replaces what the package ships.
void addPackageFiles(sim::DeviceConfig& config);
// Makes the package's plug-in images known to a device that has not booted yet.
void registerPackageImages(sim::Device& device);

// The phone booted with the package installed; the TestDevice helpers drive and read it.
class InstalledPhone : public simtest::TestDevice {
 public:
  // `otherImages`: images of other software the config's files install, known beside the
  // package's.
  explicit InstalledPhone(sim::DeviceConfig config = phoneConfig(),
                          std::vector<host::ImageDef> otherImages = {});
};

}  // namespace testing_support
