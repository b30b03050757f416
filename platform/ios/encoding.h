// Objective-C type encodings of the C++ types the plug-ins exchange with the runtime, as the
// phone's compiler writes them with @encode (64-bit: `long` is 'q').
#pragma once

#include <ios/objc.h>

#include <cstddef>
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

namespace detail {

// A method's argument as encoded: the variadic tail is not part of a method's encoding.
template <class T>
constexpr const char* argumentEncoding() {
  if constexpr (std::is_same_v<T, VarArgs>)
    return "";
  else
    return typeEncoding<T>();
}

constexpr size_t encodingLength(const char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

template <size_t N>
struct EncodingText {
  char text[N];
};

template <class Sig>
struct MethodEncoding;

// Built at compile time into a constant array: no allocation, no initialiser at load.
template <class R, class... A>
struct MethodEncoding<R(A...)> {
  static constexpr size_t kSize = encodingLength(typeEncoding<R>()) + 2 +
                                  (size_t{0} + ... + encodingLength(argumentEncoding<A>())) + 1;
  static constexpr EncodingText<kSize> kText = [] {
    EncodingText<kSize> out{};
    size_t at = 0;
    auto put = [&](const char* part) {
      while (*part) out.text[at++] = *part++;
    };
    put(typeEncoding<R>());
    put("@:");
    (put(argumentEncoding<A>()), ...);
    return out;
  }();
};

template <class R, class... A>
struct MethodEncoding<R(A..., ...)> : MethodEncoding<R(A...)> {};

}  // namespace detail

// The type encoding class_addMethod takes for a method of C++ signature `Sig` (without
// receiver and selector): the return type, the receiver, the selector, then each argument, so
// `void(id, long)` is "v@:@q". A variadic method's tail is left out, as the phone's compiler
// leaves it out. A constant: usable in a constant-initialised table.
template <class Sig>
constexpr const char* methodTypeEncoding() {
  return detail::MethodEncoding<Sig>::kText.text;
}

// Whether an instance variable whose type encoding is `declared` (what ivar_getTypeEncoding
// answers) may be read as a C++ type encoded `wanted`: the same encoding, or an object variable
// declared with its class, which the phone's compiler encodes with the class's name
// (`NSHashTable* _observers` is `@"NSHashTable"`), read as an `id` ("@").
constexpr bool ivarReadsAs(const char* declared, const char* wanted) {
  size_t i = 0;
  while (declared[i] && declared[i] == wanted[i]) ++i;
  if (declared[i] == wanted[i]) return true;
  if (wanted[0] != '@' || wanted[1] != '\0' || declared[0] != '@' || declared[1] != '"')
    return false;
  size_t end = 2;
  while (declared[end]) ++end;
  return end > 3 && declared[end - 1] == '"';
}

// The variable's address after ivar_getTypeEncoding is checked with ivarReadsAs against T's.
template <class T>
T& ivarRef(id obj, Ivar ivar) {
  return *static_cast<T*>(detail::ivarAddress(obj, ivar, typeEncoding<T>()));
}

}  // namespace ios
