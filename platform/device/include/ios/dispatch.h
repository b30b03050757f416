// libdispatch's main queue and delayed blocks, and the phone's blocks runtime (both in
// libSystem). Block_createWithFunction makes a real block with the compiler: the captured object
// is held in a variable of an NSObject-attributed pointer type, so the block's copy and dispose
// helpers retain and release it exactly as they would an `id` captured in Objective-C.
#pragma once

#include <stdint.h>

#include <ios/objc.h>

#ifndef __BLOCKS__
#error "the device build needs blocks (clang enables them for Darwin targets)"
#endif

namespace ios {

using dispatch_time_t = uint64_t;
using dispatch_block_t = id;
struct dispatch_queue_s;
using dispatch_queue_t = dispatch_queue_s*;
inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
inline constexpr int64_t NSEC_PER_SEC = 1000000000;
inline constexpr int64_t NSEC_PER_MSEC = 1000000;

namespace detail {
extern "C" {
extern dispatch_queue_s _dispatch_main_q;  // what dispatch_get_main_queue() answers
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);
void* _Block_copy(const void* block);
void _Block_release(const void* block);
}
typedef objc_object* __attribute__((NSObject)) RetainedObject;
}  // namespace detail

inline dispatch_block_t Block_createWithFunction(void (*fn)(id captured), id captured) {
  detail::RetainedObject kept = captured;
  return static_cast<dispatch_block_t>(detail::_Block_copy(^{
    fn(kept);
  }));
}

inline void Block_release(dispatch_block_t block) { detail::_Block_release(block); }

inline dispatch_queue_t dispatch_get_main_queue() { return &detail::_dispatch_main_q; }

extern "C" dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta_ns);

// The simulator logs where a block was scheduled; the phone has no such log, so the three
// arguments the compiler fills in are dropped.
inline void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block,
                           const char* = __builtin_FUNCTION(), const char* = __builtin_FILE(),
                           int = __builtin_LINE()) {
  detail::dispatch_after(when, queue, block);
}

}  // namespace ios
