// Objective-C type encodings of the C++ types the plug-ins exchange with the runtime, as the
// phone's compiler writes them with @encode (64-bit: `long` is 'q').
#pragma once

#include <ios/objc.h>

#include <cstdint>
#include <type_traits>

namespace ios {

template <class T>
constexpr const char* typeEncoding() {
  using D = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<D, id>)
    return "@";
  else if constexpr (std::is_same_v<D, Class>)
    return "#";
  else if constexpr (std::is_same_v<D, SEL>)
    return ":";
  else if constexpr (std::is_same_v<D, bool>)
    return "B";
  else if constexpr (std::is_same_v<D, char> || std::is_same_v<D, signed char>)
    return "c";
  else if constexpr (std::is_same_v<D, unsigned char>)
    return "C";
  else if constexpr (std::is_same_v<D, short>)
    return "s";
  else if constexpr (std::is_same_v<D, unsigned short>)
    return "S";
  else if constexpr (std::is_same_v<D, int>)
    return "i";
  else if constexpr (std::is_same_v<D, unsigned int>)
    return "I";
  else if constexpr (std::is_same_v<D, long> || std::is_same_v<D, long long>)
    return "q";
  else if constexpr (std::is_same_v<D, unsigned long> || std::is_same_v<D, unsigned long long>)
    return "Q";
  else if constexpr (std::is_same_v<D, float>)
    return "f";
  else if constexpr (std::is_same_v<D, double>)
    return "d";
  else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>)
    return "*";
  else if constexpr (std::is_void_v<D>)
    return "v";
  else if constexpr (std::is_pointer_v<D>)
    return "^v";
  else
    static_assert(sizeof(T) == 0, "no type encoding for this type");
}

template <class T>
T& ivarRef(id obj, Ivar ivar) {
  return *static_cast<T*>(detail::ivarAddress(obj, ivar, typeEncoding<T>()));
}

}  // namespace ios
