// The scenario language: any text either parses into a scenario (one per variant of a file with a
// `variants` line) or is refused with a ParseError naming its line; nothing else escapes the
// parser.
#include <cstdint>
#include <string_view>

#include "sim/scenario/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    for (const auto& scenario : sim::scenario::parseScenarios(text, "fuzz.scn")) {
      (void)scenario.settingsFile();
      (void)scenario.end_ns();
    }
  } catch (const sim::scenario::ParseError&) {
  }
  return 0;
}
