// libdispatch's main queue and delayed blocks. A block is an object: made by
// Block_createWithFunction (on the phone, a copied block literal that calls `fn(captured)` and
// holds `captured` as an object, so that its copy retains it), it keeps the object it captures
// until it is released.
#pragma once

#include <ios/objc.h>

#include <cstdint>

namespace ios {

using dispatch_time_t = uint64_t;
using dispatch_block_t = id;
struct dispatch_queue_s;
using dispatch_queue_t = dispatch_queue_s*;
inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
inline constexpr int64_t NSEC_PER_SEC = 1000000000;
inline constexpr int64_t NSEC_PER_MSEC = 1000000;

// A block that calls `fn(captured)`; it retains `captured` and releases it when freed. The caller
// owns the block.
dispatch_block_t Block_createWithFunction(void (*fn)(id captured), id captured);
void Block_release(dispatch_block_t block);

dispatch_queue_t dispatch_get_main_queue();
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta_ns);
// The queue keeps the block until it has run. The block is logged under the function that
// scheduled it and where, filled in by the compiler (the builtins both g++ and clang have).
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block,
                    const char* fromFunction = __builtin_FUNCTION(),
                    const char* fromFile = __builtin_FILE(), int fromLine = __builtin_LINE());

}  // namespace ios
