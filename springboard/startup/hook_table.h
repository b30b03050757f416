// The hook table: the ordered list of methods the plug-in replaces or adds on SpringBoard's
// classes, for both variants (a row may be marked for one of them), and the installer that walks
// it. Each row names its host class, selector, kind and (for added methods) the type encoding
// registered with the runtime.
#pragma once

#include <ios/encoding.h>
#include <ios/substrate.h>

#include <span>

#include "springboard/startup/slots.h"

namespace tactora::TACTORA_NS {

enum class HookKind { Replace, Add };
// The variants a row belongs to.
enum class ForVariant { Both, IOS8, IOS9 };

// Stands for the variant's reachability trigger class in a table.
inline constexpr const char* kTriggerClass = "<trigger>";

using Installer = void (*)(Class cls, SEL sel, const char* types);

struct HookEntry {
  ForVariant variant;
  const char* className;  // kTriggerClass for the trigger class
  bool metaclass;         // a class method: the entry targets the class's metaclass
  const char* selector;
  HookKind kind;
  const char* types;  // add entries only
  Installer install;  // replaces or adds the method with the plug-in's implementation
};

// Every row of both variants, in installation order: constant data, made at compile time.
std::span<const HookEntry> hookTable();
// Whether a row belongs to the variant being built.
bool inThisVariant(const HookEntry& e);
// The class a row targets by name: the trigger class resolved to the variant's own.
const char* resolvedClassName(const HookEntry& e);
// Installs this variant's rows, in table order.
void installHookTable();

namespace detail {
template <class M>
struct SlotsOf;
template <class S, class T>
struct SlotsOf<T S::*> {
  using type = S;
};
}  // namespace detail

// Replaces the method with `Fn`, keeping the one it replaced in the slot `SlotMember` of its
// subsystem's slots. The slot's signature must be the method's.
template <auto Fn, auto SlotMember>
void replaceWith(Class cls, SEL sel, const char*) {
  using Slots = typename detail::SlotsOf<decltype(SlotMember)>::type;
  ios::hookMessage(cls, sel, Fn, slots<Slots>().*SlotMember);
}

namespace detail {
template <class F>
struct MethodSignature;
template <class R, class... A>
struct MethodSignature<R (*)(id, SEL, A...)> {
  using type = R(A...);
};
}  // namespace detail

// The type encoding of an added method, from its implementation's own signature.
template <auto Fn>
constexpr const char* typesOf() {
  return ios::methodTypeEncoding<typename detail::MethodSignature<decltype(Fn)>::type>();
}

template <auto Fn>
void addWith(Class cls, SEL sel, const char* types) {
  ios::class_addMethod(cls, sel, ios::imp(Fn), types);
}

}  // namespace tactora::TACTORA_NS
