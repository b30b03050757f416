// A loaded image's own process-wide variables, and invariant checks that stay on in every build.
#pragma once

#include <typeinfo>

namespace ios {

namespace detail {
// The running image's instance of a variable of type `type`, made with `make` on first use.
void* imageStatic(const std::type_info& type, void* (*make)(), void (*destroy)(void*));
[[noreturn]] void checkFailed(const char* condition, const char* file, int line);
}  // namespace detail

// The image's one T, as a function-local static is on the phone: one per loaded image, made on
// first use. The simulator makes it fresh at each load of the image, so that two simulated
// phones in one program never share it.
template <class T>
T& imageStatic() {
  return *static_cast<T*>(detail::imageStatic(
      typeid(T), [] { return static_cast<void*>(new T()); },
      [](void* p) { delete static_cast<T*>(p); }));
}

}  // namespace ios

// An invariant of the plug-in's state. A broken one stops the process, as a failed check on the
// phone does; it is never compiled out.
#define IOS_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::ios::detail::checkFailed(#condition, __FILE__, __LINE__))
