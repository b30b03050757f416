// Foundation's value objects as the plug-ins make them; everything else of Foundation and UIKit
// is reached by message (`stringWithUTF8String:`, `objectForKey:`, `boolValue`, `count`, ...).
#pragma once

#include <ios/objc.h>

namespace ios {

namespace detail {
id constantString(const char* text);
}  // namespace detail

// `@"text"`: a constant NSString, the same object for every use in a process; never released.
template <size_t N>
id NSSTR(const char (&text)[N]) {
  return detail::constantString(text);
}

using NSInteger = long;
using NSUInteger = unsigned long;
inline constexpr NSUInteger NSNotFound = static_cast<NSUInteger>(-1) >> 1;

}  // namespace ios
