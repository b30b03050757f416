// The settings file as the Settings pane reads and writes it: the pane opens on the fuzz input
// and sets one value. The write must leave a file every reader takes (a dictionary holding the
// new value) or leave the file as it was.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string settings(reinterpret_cast<const char*>(data), size);
  fuzzing::FuzzPhone phone("9.3.5", false, settings);
  phone->openPane();
  const char* const keys[] = {"tactora_enabled", "tactora.intensity", "tactora.single",
                              "TC-com.apple.mobilesafari"};
  const std::string key = keys[size % 4];
  const host::PValue value = size % 4 == 1 ? host::PValue(55.5) : host::PValue(int64_t(1));
  phone->paneSet(key, value, sim::scenario::kSettingsChanged);
  phone.advance(0.1);

  const auto after = phone->world().root().read(sim::scenario::kSettingsPath);
  if (after && *after == settings) return 0;  // refused: the file is as it was
  const auto parsed = after ? host::parsePlist(*after) : std::nullopt;
  const host::PDict* dict = parsed ? parsed->dict() : nullptr;
  if (!dict) std::abort();  // a write no reader can take
  auto it = dict->find(key);
  if (it == dict->end() || host::doubleValue(it->second) != host::doubleValue(value)) std::abort();
  return 0;
}
