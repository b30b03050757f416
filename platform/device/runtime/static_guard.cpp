// The guards of function-local statics (Itanium C++ ABI), inside each image. The compiler calls
// these around a static's first initialisation; the C++ runtime's own live in libc++abi, which on
// the phone comes with libc++.1.dylib, a library the images must not need. Statics stay
// thread-safe: a hooked method may run on any thread SpringBoard calls it from.
//
// The guard is 64 bits. Byte 0 is "done", the byte the compiler's inline check reads (its low
// bit under the ARM guard ABI); byte 1 is "being initialised". A thread that finds a static being
// initialised by another yields until it is done or abandoned. Initialising a static from its
// own initialiser is undefined in C++ and would wait for ever here, as it deadlocks in libc++abi.
#include <stdint.h>

extern "C" {
int sched_yield(void);
int __cxa_guard_acquire(uint64_t* guard);
void __cxa_guard_release(uint64_t* guard);
void __cxa_guard_abort(uint64_t* guard);
}

namespace {
uint8_t* doneByte(uint64_t* guard) { return reinterpret_cast<uint8_t*>(guard); }
uint8_t* busyByte(uint64_t* guard) { return reinterpret_cast<uint8_t*>(guard) + 1; }
}  // namespace

extern "C" int __cxa_guard_acquire(uint64_t* guard) {
  for (;;) {
    if (__atomic_load_n(doneByte(guard), __ATOMIC_ACQUIRE)) return 0;
    uint8_t idle = 0;
    if (__atomic_compare_exchange_n(busyByte(guard), &idle, 1, false, __ATOMIC_ACQUIRE,
                                    __ATOMIC_RELAXED)) {
      // Another thread may have finished between the two reads: then there is nothing to do.
      if (__atomic_load_n(doneByte(guard), __ATOMIC_ACQUIRE)) {
        __atomic_store_n(busyByte(guard), 0, __ATOMIC_RELEASE);
        return 0;
      }
      return 1;  // the caller initialises, then releases (or aborts)
    }
    sched_yield();
  }
}

extern "C" void __cxa_guard_release(uint64_t* guard) {
  __atomic_store_n(doneByte(guard), 1, __ATOMIC_RELEASE);
  __atomic_store_n(busyByte(guard), 0, __ATOMIC_RELEASE);
}

extern "C" void __cxa_guard_abort(uint64_t* guard) {
  __atomic_store_n(busyByte(guard), 0, __ATOMIC_RELEASE);
}
