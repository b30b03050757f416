// The settings file as the SpringBoard plug-in reads it: at start, on every touch (the switch,
// the passcode-free unlock, the action codes) and at a reload. The phone boots with the fuzz
// input as its settings file, on iOS 8 or 9 (the input's size picks), and is touched, reloaded
// and touched again; nothing may escape the device.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string settings(reinterpret_cast<const char*>(data), size);
  fuzzing::FuzzPhone phone(size % 2 ? "8.4" : "9.3.5", size % 3 == 0, settings);
  auto touches = [&] {
    phone->fingerDown(), phone.advance(0.1), phone->fingerUp(), phone.advance(0.1);
    phone->fingerDown(), phone.advance(0.1), phone->fingerUp(), phone.advance(0.5);
    phone->fingerDown(), phone.advance(0.6), phone->fingerUp(), phone.advance(0.5);
    phone->launchApp("com.apple.mobilesafari"), phone->launchApp("com.apple.MobileSMS");
    phone->screenOff(), phone.advance(0.5), phone->fingerDown(), phone.advance(0.5);
    phone->fingerUp(), phone->screenOn(), phone.advance(0.5);
  };
  touches();
  phone->postDarwin(sim::scenario::kSettingsChanged);
  touches();
  return 0;
}
