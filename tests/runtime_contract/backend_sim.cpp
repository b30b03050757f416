// The simulated runtime acts on the running process of a simulated device: each test gets a
// fresh device with one process, and runs as the code of a loaded image in it.
#include <memory>

#include "backend.h"
#include "host/context.h"
#include "host/image.h"
#include "host/process.h"
#include "host/world.h"
#include "temp_root.h"

namespace {

struct Device {
  testing_support::TempRoot root;
  host::World world{host::DeviceInfo{}, root.path()};
  host::Process& process = world.addProcess("SpringBoard", "com.apple.springboard");
  host::ImageInstance image{"contract-test", "/contract-test.dylib", &process};
  host::ContextScope running{&process, &image};
};

std::unique_ptr<Device> device;

}  // namespace

void contractBackendSetUp() { device = std::make_unique<Device>(); }
void contractBackendTearDown() { device.reset(); }
