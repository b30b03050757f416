// An image's own variables and the invariant checks on the phone. Each image is its own loaded
// library with hidden symbols, so a function-local static is already one per loaded image; the
// simulator's per-image table (several phones in one program) has no device form.
#pragma once

namespace ios {

namespace detail {
// Writes the failed condition to the system log, then traps: the crash report names the image.
[[noreturn]] void checkFailed(const char* condition, const char* file, int line);
}  // namespace detail

template <class T>
inline T& imageStatic() {
  static T value;
  return value;
}

}  // namespace ios

#define IOS_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::ios::detail::checkFailed(#condition, __FILE__, __LINE__))
