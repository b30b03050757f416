/*
 * Finds host classes by name and caches each one once found.
 */
#include "springboard/state.h"

#include "host/runtime.h"

namespace tactora::TACTORA_NS {

Class* cachedClass(Class*& slot, const char* name) {
  if (!slot) slot = host::objc_getClass(name);
  return slot;
}

}  // namespace tactora::TACTORA_NS
