// One variant's hook table as rows (built once per variant, like the images' own sources).
#include "springboard/startup/hook_rows.h"

#include "springboard/startup/hook_table.h"

namespace tactora {

namespace TACTORA_NS {
namespace {
std::vector<HookRow> describeHookTable() {
  std::vector<HookRow> rows;
  for (const HookEntry& e : hookTable())
    if (inThisVariant(e))
      rows.push_back(HookRow{resolvedClassName(e), e.metaclass, e.selector, e.kind == HookKind::Add,
                             e.types ? e.types : ""});
  return rows;
}
}  // namespace
}  // namespace TACTORA_NS

#if TACTORA_IOS == 9
std::vector<HookRow> tactora9HookTable() { return ios9::describeHookTable(); }
#else
std::vector<HookRow> tactora8HookTable() { return ios8::describeHookTable(); }
#endif

}  // namespace tactora
