#include "host/sel.h"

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

}  // namespace

const std::string& selName(Sel s) {
  static const std::string none;
  return s ? s->name : none;
}

Sel sel_registerName(std::string_view name) {
  SelTable& t = table();
  if (auto it = t.byName.find(name); it != t.byName.end()) return it->second;
  const auto index = static_cast<uint32_t>(t.selectors.size() + 1);
  t.selectors.push_back(ios::objc_selector{std::string(name), index});
  const ios::objc_selector* s = &t.selectors.back();
  t.byName.emplace(s->name, s);
  return s;
}

}  // namespace host
