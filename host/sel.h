// Selectors: method names interned once, so that a message look-up compares pointers, not text.
// A selector is the contract's SEL; the engine completes its opaque type here.
#pragma once

#include <ios/objc.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace ios {

struct objc_selector {
  std::string name;
  uint32_t index;  // dense, from 1: the key of method tables and caches
};

}  // namespace ios

namespace host {

using Sel = ios::SEL;

// The selector of a name; the same name always gives the same selector, for the life of the
// program (selectors are shared by every simulated device, as the phone's are by processes).
Sel sel_registerName(std::string_view name);
inline Sel sel(std::string_view name) { return sel_registerName(name); }
// A selector's name; "" for the null selector.
const std::string& selName(Sel s);
inline uint32_t selIndex(Sel s) { return s ? s->index : 0; }

}  // namespace host
