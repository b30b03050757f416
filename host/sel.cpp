#include "host/sel.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace host {
namespace {

struct SelTable {
  std::deque<ios::objc_selector> selectors;
  std::unordered_map<std::string_view, const ios::objc_selector*> byName;
};

SelTable& table() {
  static SelTable t;
  return t;
}

Sel lookUp(std::string_view name) {
  SelTable& t = table();
  if (auto it = t.byName.find(name); it != t.byName.end()) return it->second;
  const auto index = static_cast<uint32_t>(t.selectors.size() + 1);
  t.selectors.push_back(ios::objc_selector{std::string(name), index});
  const ios::objc_selector* s = &t.selectors.back();
  t.byName.emplace(s->name, s);
  return s;
}

}  // namespace

const std::string& selName(Sel s) {
  static const std::string none;
  return s ? s->name : none;
}

Sel sel_registerName(std::string_view name) {
  // The selectors asked for lately, by where their name's text lay: most names are literals,
  // asked for again and again from the same place. A hit is still checked against the name, so
  // that text reused for another name is looked up afresh.
  struct Recent {
    const char* text = nullptr;
    size_t size = 0;
    Sel sel = nullptr;
  };
  thread_local std::array<Recent, 256> recent{};
  Recent& r =
      recent[((reinterpret_cast<uintptr_t>(name.data()) >> 3) ^ name.size()) % recent.size()];
  if (r.sel && r.text == name.data() && r.size == name.size() && r.sel->name == name) return r.sel;
  r = {name.data(), name.size(), lookUp(name)};
  return r.sel;
}

}  // namespace host
