// Objective-C type encodings as the phone's compiler writes them, built at compile time (no
// C++ library), and ivarRef as an offset after the variable's encoding is checked.
#pragma once

#include <ios/objc.h>

namespace ios {

template <class T>
constexpr const char* typeEncoding() {
  using D = __remove_cv(T);  // the compiler's own traits: no C++ library header needed
  if constexpr (__is_same(D, id))
    return "@";
  else if constexpr (__is_same(D, Class))
    return "#";
  else if constexpr (__is_same(D, SEL))
    return ":";
  else if constexpr (__is_same(D, bool))
    return "B";
  else if constexpr (__is_same(D, char) || __is_same(D, signed char))
    return "c";
  else if constexpr (__is_same(D, unsigned char))
    return "C";
  else if constexpr (__is_same(D, short))
    return "s";
  else if constexpr (__is_same(D, unsigned short))
    return "S";
  else if constexpr (__is_same(D, int))
    return "i";
  else if constexpr (__is_same(D, unsigned int))
    return "I";
  else if constexpr (__is_same(D, long) || __is_same(D, long long))
    return "q";
  else if constexpr (__is_same(D, unsigned long) || __is_same(D, unsigned long long))
    return "Q";
  else if constexpr (__is_same(D, float))
    return "f";
  else if constexpr (__is_same(D, double))
    return "d";
  else if constexpr (__is_same(D, const char*) || __is_same(D, char*))
    return "*";
  else if constexpr (__is_void(D))
    return "v";
  else if constexpr (__is_pointer(D))
    return "^v";
  else
    static_assert(sizeof(T) == 0, "no type encoding for this type");
}

namespace detail {

constexpr size_t encodingLength(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// The variadic tail is not part of a method's encoding.
template <class T>
constexpr const char* argumentEncoding() {
  if constexpr (__is_same(T, VarArgs))
    return "";
  else
    return typeEncoding<T>();
}

template <size_t N>
struct EncodingText {
  char text[N];
};

template <class R, class... A>
constexpr auto buildMethodEncoding() {
  constexpr size_t n = encodingLength(typeEncoding<R>()) + 2 +
                       (size_t{0} + ... + encodingLength(argumentEncoding<A>())) + 1;
  EncodingText<n> out{};
  size_t at = 0;
  auto put = [&](const char* s) {
    for (size_t i = 0; s[i]; ++i) out.text[at++] = s[i];
  };
  put(typeEncoding<R>());
  put("@:");
  (put(argumentEncoding<A>()), ...);
  out.text[at] = '\0';
  return out;
}

template <class Sig>
struct MethodEncoding;
template <class R, class... A>
struct MethodEncoding<R(A...)> {
  static constexpr auto value = buildMethodEncoding<R, A...>();
};
template <class R, class... A>
struct MethodEncoding<R(A..., ...)> : MethodEncoding<R(A...)> {};

// Logs the variable's name and both encodings (what a phone has to tell us), then traps.
[[noreturn]] void ivarTypeMismatch(const char* name, const char* have, const char* want);

// The runtime answers an object variable declared with a class type as @"ClassName": an object
// all the same, so it matches '@'. Every other encoding must be the same text.
constexpr bool ivarEncodingMatches(const char* have, const char* want) {
  if (!have) return false;
  if (want[0] == '@' && want[1] == '\0') return have[0] == '@' && (!have[1] || have[1] == '"');
  size_t i = 0;
  while (have[i] && have[i] == want[i]) ++i;
  return have[i] == want[i];
}

constexpr bool sameEncoding(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// A method type string as far as it decides how the method is called: without the stack
// offsets (digits), the qualifiers such as const ('r'), and the class names of typed objects
// (@"NSString" is '@'). Writes at most `size` bytes, the terminating zero included.
constexpr void methodShape(const char* types, char* out, size_t size) {
  size_t at = 0;
  for (const char* p = types; *p && at + 1 < size; ++p) {
    const char c = *p;
    if ((c >= '0' && c <= '9') || c == 'r' || c == 'n' || c == 'N' || c == 'o' || c == 'O' ||
        c == 'R' || c == 'V')
      continue;
    out[at++] = c;
    if (c == '@' && p[1] == '"') {
      for (p += 2; *p && *p != '"'; ++p) {
      }
      if (!*p) break;
    }
  }
  out[at] = '\0';
}

}  // namespace detail

template <class Sig>
constexpr const char* methodTypeEncoding() {
  return detail::MethodEncoding<Sig>::value.text;
}

template <class T>
inline T& ivarRef(id obj, Ivar ivar) {
  const char* have = ivar_getTypeEncoding(ivar);
  if (!detail::ivarEncodingMatches(have, typeEncoding<T>()))
    detail::ivarTypeMismatch(ivar_getName(ivar), have, typeEncoding<T>());
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(obj) + ivar_getOffset(ivar));
}

}  // namespace ios
