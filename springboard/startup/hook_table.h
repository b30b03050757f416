// A hook table: the ordered list of methods the plug-in replaces or adds on SpringBoard's
// classes, and the installer that walks it. Each entry names its host class, selector, kind and
// (for added methods) the type encoding registered with the host.
#pragma once

#include <type_traits>
#include <vector>

#include "host/message.h"
#include "springboard/images.h"
#include "springboard/state.h"

namespace tactora::TACTORA_NS {

enum class HookKind { Replace, Add };

// Stands for the variant's reachability trigger class in a table.
inline constexpr const char* kTriggerClass = "<trigger>";

using Installer = void (*)(PluginState&, Class*, Sel, const char* types);

struct HookEntry {
  const char* className;  // kTriggerClass for the trigger class
  bool metaclass;         // a class method: the entry targets the class's metaclass
  const char* selector;
  HookKind kind;
  const char* types;  // add entries only
  Installer install;  // replaces or adds the method with the plug-in's implementation
};

// The trigger class of this variant.
const char* triggerClassName();
// This variant's table, in installation order.
const std::vector<HookEntry>& hookTable();
// Installs every entry, in table order.
void installHookTable(PluginState& s);
// The table as data.
std::vector<HookRow> describeHookTable();

// Binding of a plug-in function `R f(PluginState&, Id self, Sel cmd, A...)` as a method.
template <class F>
struct MethodFn;
template <class R, class... A>
struct MethodFn<R (*)(PluginState&, Id, Sel, A...)> {
  using Sig = R(A...);
  template <R (*Fn)(PluginState&, Id, Sel, A...)>
  static host::Imp bind(PluginState* s) {
    return host::makeImp<Sig>(
        [s](Id self, Sel cmd, A... args) { return Fn(*s, self, cmd, args...); });
  }
};

template <auto Fn, auto SlotMember>
void replaceWith(PluginState& s, Class* cls, Sel sel, const char*) {
  using M = MethodFn<decltype(Fn)>;
  static_assert(
      std::is_same_v<std::remove_reference_t<decltype(s.*SlotMember)>, host::Slot<typename M::Sig>>,
      "a replaced method's slot must have the method's signature");
  host::MSHookMessageEx(cls, sel, M::template bind<Fn>(&s), (s.*SlotMember).address());
}

template <auto Fn>
void addWith(PluginState& s, Class* cls, Sel sel, const char* types) {
  host::class_addMethod(cls, sel, MethodFn<decltype(Fn)>::template bind<Fn>(&s), types);
}

}  // namespace tactora::TACTORA_NS
