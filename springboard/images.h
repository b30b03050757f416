// The SpringBoard plug-in images' entry points, as the device loads them: tactora8 (injected
// into SpringBoard) and tactora9 (loaded by tactora8 on iOS 9 and later), and their hook tables
// as data.
#pragma once

#include <string>
#include <vector>

namespace tactora {

// tactora8's load-time initialiser.
void tactora8Constructor();
// tactora9's two load-time initialisers, run in this order: the settings, then the hooks.
void tactora9SettingsInitialiser();
void tactora9HookInitialiser();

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
