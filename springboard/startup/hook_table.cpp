#include "springboard/startup/hook_table.h"

#include <cstring>

#include "host/runtime.h"

namespace tactora::TACTORA_NS {

void installHookTable(PluginState& s) {
  const char* resolvedName = nullptr;
  Class* resolved = nullptr;
  for (const HookEntry& e : hookTable()) {
    const char* name =
        std::strcmp(e.className, kTriggerClass) == 0 ? triggerClassName() : e.className;
    // Consecutive entries on the same class share one look-up.
    if (!resolvedName || std::strcmp(resolvedName, name) != 0) {
      resolved = host::objc_getClass(name);
      resolvedName = name;
    }
    Class* target = e.metaclass ? host::object_getClass(resolved) : resolved;
    e.install(s, target, host::sel(e.selector), e.types);
  }
}

std::vector<HookRow> describeHookTable() {
  std::vector<HookRow> rows;
  for (const HookEntry& e : hookTable()) {
    const char* name =
        std::strcmp(e.className, kTriggerClass) == 0 ? triggerClassName() : e.className;
    rows.push_back(
        HookRow{name, e.metaclass, e.selector, e.kind == HookKind::Add, e.types ? e.types : ""});
  }
  return rows;
}

}  // namespace tactora::TACTORA_NS
