// The property-list reader: any bytes either parse or are refused, and what parses writes back
// as XML that parses again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto value = host::parsePlist(bytes);
  if (!value) return 0;
  if (!host::parsePlist(host::toXmlPlist(*value))) std::abort();
  if (!host::parsePlist(host::toBinaryPlist(*value))) std::abort();
  return 0;
}
