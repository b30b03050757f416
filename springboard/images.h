// The SpringBoard plug-in images, as the device loads them: tactora8 (injected into SpringBoard)
// and tactora9 (loaded by tactora8 on iOS 9 and later).
#pragma once

#include <string>
#include <vector>

#include "host/image.h"

namespace tactora {

host::ImageDef tactora8Image();
host::ImageDef tactora9Image();

// A hook table as data, for checking it: one row per entry, in installation order.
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
