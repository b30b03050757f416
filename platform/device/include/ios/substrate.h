// The code-injection framework's method replacement, its own C function on the phone.
#pragma once

#include <ios/objc.h>

namespace ios {

extern "C" void MSHookMessageEx(Class cls, SEL sel, IMP replacement, IMP* result);

template <class R, class... A>
inline void hookMessage(Class cls, SEL sel, R (*replacement)(id, SEL, A...),
                        MethodSlot<R(A...)>& slot) {
  MSHookMessageEx(cls, sel, imp(replacement), slot.address());
}

}  // namespace ios
