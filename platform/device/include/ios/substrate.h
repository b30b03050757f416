// The code-injection framework's method replacement, its own C function on the phone.
#pragma once

#include <ios/encoding.h>
#include <ios/objc.h>

namespace ios {

extern "C" void MSHookMessageEx(Class cls, SEL sel, IMP replacement, IMP* result);

namespace detail {
// Nothing on the phone refuses a replacement of another shape. This writes a line to the system
// log when the method's type string, as the phone's runtime has it, is not the one the
// replacement's signature gives (qualifiers, offsets and class names aside): the first place to
// look when a hooked private method's real shape is in doubt. The hook is made all the same.
void logShapeDifference(Class cls, SEL sel, const char* expected);
}  // namespace detail

template <class R, class... A>
inline void hookMessage(Class cls, SEL sel, R (*replacement)(id, SEL, A...),
                        MethodSlot<R(A...)>& slot) {
  detail::logShapeDifference(cls, sel, methodTypeEncoding<R(A...)>());
  MSHookMessageEx(cls, sel, imp(replacement), slot.address());
}

}  // namespace ios
