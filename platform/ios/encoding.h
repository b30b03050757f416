// Objective-C type encodings of the C++ types the plug-ins exchange with the runtime, as the
// phone's compiler writes them with @encode (64-bit: `long` is 'q').
#pragma once

#include <ios/objc.h>

#include <cstdint>
#include <string>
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

namespace detail {

// A method's argument as encoded: the variadic tail is not part of a method's encoding.
template <class T>
std::string argumentEncoding() {
  if constexpr (std::is_same_v<T, VarArgs>)
    return "";
  else
    return typeEncoding<T>();
}

template <class Sig>
struct MethodEncoding;

template <class R, class... A>
struct MethodEncoding<R(A...)> {
  static const char* get() {
    static const std::string types =
        std::string(typeEncoding<R>()) + "@:" + (std::string() + ... + argumentEncoding<A>());
    return types.c_str();
  }
};

template <class R, class... A>
struct MethodEncoding<R(A..., ...)> : MethodEncoding<R(A...)> {};

}  // namespace detail

// The type encoding class_addMethod takes for a method of C++ signature `Sig` (without
// receiver and selector): the return type, the receiver, the selector, then each argument, so
// `void(id, long)` is "v@:@q". A variadic method's tail is left out, as the phone's compiler
// leaves it out.
template <class Sig>
const char* methodTypeEncoding() {
  return detail::MethodEncoding<Sig>::get();
}

template <class T>
T& ivarRef(id obj, Ivar ivar) {
  return *static_cast<T*>(detail::ivarAddress(obj, ivar, typeEncoding<T>()));
}

}  // namespace ios
