// "name"_sel: the selector of a literal name, registered once for each name.
#pragma once

#include <ios/objc.h>

#include <cstddef>

namespace tactora::common {

// A selector's name as a template argument: templates on it are told apart by the whole text.
template <size_t N>
struct SelectorName {
  char text[N];
  constexpr SelectorName(const char (&name)[N]) {  // NOLINT: converts from a literal
    for (size_t i = 0; i < N; ++i) text[i] = name[i];
  }
};

// Registering hashes the whole name, which at every touch would cost the plug-in more than its
// messages do; a selector lives as long as the program, so the first answer stays right. The
// cache is zero-initialised, not dynamically: no initialisation guard (a C++ runtime call) is
// needed, and two threads that race the first registration store the same selector.
template <SelectorName name>
ios::SEL operator""_sel() {
  static ios::SEL cached = nullptr;
  ios::SEL found = __atomic_load_n(&cached, __ATOMIC_ACQUIRE);
  if (!found) {
    found = ios::sel_registerName(name.text);
    __atomic_store_n(&cached, found, __ATOMIC_RELEASE);
  }
  return found;
}

}  // namespace tactora::common
