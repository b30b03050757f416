// Work run later on the main queue: `fn(captured)` after `delay_ns`, as a block that keeps
// `captured` until it has run. The block is logged under the caller's function and line.
#pragma once

#include <cstdint>

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

void runLater(int64_t delay_ns, void (*fn)(id captured), id captured,
              const char* fromFunction = __builtin_FUNCTION(),
              const char* fromFile = __builtin_FILE(), int fromLine = __builtin_LINE());

}  // namespace tactora::TACTORA_NS
