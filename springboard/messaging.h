// The plug-in's shorthand for the object runtime: the contract's types in the plug-in's
// namespace, selectors by name, the one way the plug-in holds a reference, and the readings of
// settings values that test an object's kind before asking it for a number.
#pragma once

#include <ios/objc.h>

#include <cstddef>

#include "springboard/variant.h"

namespace tactora::TACTORA_NS {

using ios::Class;
using ios::id;
using ios::nil;
using ios::SEL;

// The selector of a name known only at run time.
inline SEL sel(const char* name) { return ios::sel_registerName(name); }

// A selector's name as a template argument: templates on it are told apart by the whole text.
template <size_t N>
struct SelectorName {
  char text[N];
  constexpr SelectorName(const char (&name)[N]) {  // NOLINT: converts from a literal
    for (size_t i = 0; i < N; ++i) text[i] = name[i];
  }
};

// "name"_sel: the selector of a literal name, registered once for each name. Registering hashes
// the whole name, which at every touch would cost the plug-in more than its messages do; a
// selector lives as long as the program, so the first answer stays right. The cache is
// zero-initialised, not dynamically: no initialisation guard (a C++ runtime call) is needed, and
// two threads that race the first registration store the same selector.
template <SelectorName name>
SEL operator""_sel() {
  static SEL cached = nullptr;
  SEL found = __atomic_load_n(&cached, __ATOMIC_ACQUIRE);
  if (!found) {
    found = ios::sel_registerName(name.text);
    __atomic_store_n(&cached, found, __ATOMIC_RELEASE);
  }
  return found;
}

// A class by name, remembered in `slot` once found; a class not found is looked up again.
Class cachedClass(Class& slot, const char* name);

// `[[cls alloc] init]`: an object the caller owns.
id newObject(Class cls);

// Holds one reference in `slot`: retains `value`, then releases what the slot held. Every object
// the plug-in keeps across calls is kept this way.
void setHeld(id& slot, id value);

// The object is an NSTimer (or nil answers false).
bool isTimer(id object);

// A settings value read as a switch, a whole number or a real. Only NSNumber and NSString answer
// these readings; any other kind (data, a date, a list) reads as false or 0.
bool boolOf(id value);
int intOf(id value);
float floatOf(id value);

}  // namespace tactora::TACTORA_NS
