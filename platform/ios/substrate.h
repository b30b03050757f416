// The code-injection framework's method replacement, as the plug-ins call it.
#pragma once

#include <ios/objc.h>

namespace ios {

// Replaces the method `sel` of `cls` (inherited or its own) with `replacement` and stores the
// implementation it replaced in *result (nil when there was none). A replacement whose
// signature differs from the method's is refused loudly.
void MSHookMessageEx(Class cls, SEL sel, IMP replacement, IMP* result);

// The typed form: the replacement and the slot that keeps the previous implementation must
// have the method's signature.
template <class R, class... A>
void hookMessage(Class cls, SEL sel, R (*replacement)(id, SEL, A...), MethodSlot<R(A...)>& slot) {
  MSHookMessageEx(cls, sel, imp(replacement), slot.address());
}

}  // namespace ios
