// Inside the GNU-runtime backend only: the runtime's own headers, and the casts between the
// contract's opaque types and the runtime's. The contract's names live in namespace ios; the
// runtime's are global, so every runtime call here is written `::name` to never recurse.
#pragma once

// The contract first: the runtime's headers define nil, Nil, YES and NO as macros, which would
// otherwise rewrite the contract's constants of those names.
#include <ios/objc.h>
#include <objc/message.h>
#include <objc/runtime.h>

#undef nil
#undef Nil
#undef YES
#undef NO

#include <string>
#include <typeinfo>

namespace ios::gnu {

inline ::id toGnu(ios::id obj) { return reinterpret_cast<::id>(obj); }
inline ::Class toGnu(ios::Class cls) { return reinterpret_cast<::Class>(cls); }
inline ::SEL toGnu(ios::SEL sel) { return reinterpret_cast<::SEL>(sel); }
inline ::Ivar toGnu(ios::Ivar ivar) { return reinterpret_cast<::Ivar>(ivar); }
inline ::IMP toGnu(ios::IMP fn) { return reinterpret_cast<::IMP>(fn); }

inline ios::id fromGnu(::id obj) { return reinterpret_cast<ios::id>(obj); }
inline ios::Class fromGnu(::Class cls) { return reinterpret_cast<ios::Class>(cls); }
inline ios::SEL fromGnu(::SEL sel) { return reinterpret_cast<ios::SEL>(sel); }
inline ios::Ivar fromGnu(::Ivar ivar) { return reinterpret_cast<ios::Ivar>(ivar); }
inline ios::IMP fromGnu(::IMP fn) { return reinterpret_cast<ios::IMP>(fn); }

// `-[Class sel]` for an instance receiver, `+[Class sel]` when `cls` is a metaclass.
std::string methodName(::Class cls, ::SEL sel);

// A C++ type as written in source, for messages.
std::string typeName(const std::type_info& type);

// Makes the root class NSObject the first time any class is looked up or made.
void ensureRootClass();
// The thread's autorelease pools (objc_autoreleasePoolPush/Pop) and the root's -autorelease.
id autoreleaseInPool(id obj);
void* pushPool();
void popPool(void* token);

}  // namespace ios::gnu
