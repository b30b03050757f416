#include "host/sel.h"

#include <deque>
#include <string>
#include <unordered_map>

namespace host {
namespace {

struct SelTable {
  std::deque<std::string> names{std::string()};  // index 0: the null selector
  std::unordered_map<std::string_view, uint32_t> byName;
};

SelTable& table() {
  static SelTable t;
  return t;
}

}  // namespace

const std::string& Sel::name() const { return table().names[index_]; }

Sel sel_registerName(std::string_view name) {
  SelTable& t = table();
  if (auto it = t.byName.find(name); it != t.byName.end()) return Sel(it->second);
  const auto index = static_cast<uint32_t>(t.names.size());
  t.names.emplace_back(name);
  t.byName.emplace(t.names.back(), index);
  return Sel(index);
}

}  // namespace host
