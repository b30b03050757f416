// Foundation's value types and constant strings on the phone. NSSTR takes any char array (the
// plug-ins pass named constants and template parameters as well as literals), so it cannot be
// the compiler's constant-string builtin, which takes a literal only: it is Core Foundation's
// run-time interning of a constant string, the same immortal object for the same text, as
// @"text" is.
#pragma once

#include <ios/objc.h>

namespace ios {

extern "C" id __CFStringMakeConstantString(const char* text);

namespace detail {
inline id constantString(const char* text) { return __CFStringMakeConstantString(text); }
}  // namespace detail

template <size_t N>
inline id NSSTR(const char (&text)[N]) {
  return detail::constantString(text);
}

using NSInteger = long;
using NSUInteger = unsigned long;
inline constexpr NSUInteger NSNotFound = static_cast<NSUInteger>(-1) >> 1;

}  // namespace ios
