// The hook tables as data, for the tests that hold them to their reference: one row per entry of
// a variant, in installation order. Test-only: built outside the plug-in images, so that a device
// link cannot pull these strings and lists in.
#pragma once

#include <string>
#include <vector>

namespace tactora {

struct HookRow {
  std::string className;  // the trigger class resolved to the variant's own
  bool metaclass;
  std::string selector;
  bool add;           // false: replace
  std::string types;  // add entries only
  bool operator==(const HookRow&) const = default;
};
std::vector<HookRow> tactora8HookTable();
std::vector<HookRow> tactora9HookTable();

}  // namespace tactora
