// The settings file as the media server plug-in reads it: its not-6s vibration handler reads
// the intensity from the file at every notification.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string settings(reinterpret_cast<const char*>(data), size);
  fuzzing::FuzzPhone phone("9.3.5", false, settings);
  phone->postDarwin("com.brindlefox.tactora8.vibrate.not6s");
  phone.advance(0.1);
  return 0;
}
