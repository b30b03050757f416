// The C++ signature of every implementation made with `imp`, kept beside its address: the GNU
// runtime stores only an untyped function pointer, so this is what lets a call be checked.
#pragma once

#include <ios/objc.h>

#include <typeinfo>

namespace ios::gnu {

struct RegisteredImp {
  const std::type_info* signature = nullptr;
  detail::Invoker invoke = nullptr;
};

// The registration of `fn`; an empty one (null signature) when `fn` was never registered.
RegisteredImp findImp(IMP fn);

}  // namespace ios::gnu
