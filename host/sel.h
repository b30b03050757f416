// Selectors: method names interned once, so that a message look-up compares integers, not text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

class Sel {
 public:
  Sel() = default;
  uint32_t index() const { return index_; }
  const std::string& name() const;
  bool operator==(const Sel& o) const { return index_ == o.index_; }
  explicit operator bool() const { return index_ != 0; }

 private:
  friend Sel sel_registerName(std::string_view name);
  explicit Sel(uint32_t index) : index_(index) {}
  uint32_t index_ = 0;  // 0 is the null selector
};

// The selector of a name; the same name always gives the same selector.
Sel sel_registerName(std::string_view name);
inline Sel sel(std::string_view name) { return sel_registerName(name); }

}  // namespace host
