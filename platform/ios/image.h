// A loaded image's own process-wide variables, and invariant checks that stay on in every build.
#pragma once

#include <cstdint>
#include <typeinfo>

namespace ios {

namespace detail {
// A number naming the running loaded image, never reused; 0 while no image's code runs. The
// platform keeps it as it hands control to an image's code and back.
extern constinit thread_local uint64_t runningImage;
// The running image's instance of a variable of type `type`, made with `make` on first use.
void* imageStatic(const std::type_info& type, void* (*make)(), void (*destroy)(void*));
[[noreturn]] void checkFailed(const char* condition, const char* file, int line);
}  // namespace detail

// The image's one T, as a function-local static is on the phone: one per loaded image, made on
// first use. The simulator makes it fresh at each load of the image, so that two simulated
// phones in one program never share it.
template <class T>
T& imageStatic() {
  // The last answer is kept for as long as the same loaded image asks: plug-in code reads its
  // state on every sensor event, and a search per read would cost more than the work itself.
  thread_local uint64_t cachedFor = 0;
  thread_local void* cached = nullptr;
  const uint64_t running = detail::runningImage;
  if (running == 0 || running != cachedFor) {
    cached = detail::imageStatic(
        typeid(T), [] { return static_cast<void*>(new T()); },
        [](void* p) { delete static_cast<T*>(p); });
    cachedFor = running;
  }
  return *static_cast<T*>(cached);
}

}  // namespace ios

// An invariant of the plug-in's state. A broken one stops the process, as a failed check on the
// phone does; it is never compiled out.
#define IOS_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::ios::detail::checkFailed(#condition, __FILE__, __LINE__))
