// The contract's object runtime (ios/objc.h, ios/substrate.h) on the simulated one: the plug-ins'
// calls land here and act on the running process's runtime.
#include <ios/encoding.h>
#include <ios/substrate.h>

#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "host/context.h"
#include "host/message.h"
#include "host/process.h"
#include "host/runtime.h"

namespace host {
namespace {

struct Registered {
  const std::type_info* signature;
  ios::detail::Invoker invoke;
};

// Plain functions made implementations with ios::imp, by address. Program-wide, as code is:
// the same function serves every simulated device.
std::map<ios::IMP, Registered>& registry() {
  static std::map<ios::IMP, Registered> r;
  return r;
}

// The signature of a function cast to IMP without imp(): no send or replacement can match it,
// so it is never called and never replaced.
struct UnknownSignature {};

// An implementation of the running image from a plain function.
Imp fromAddress(ios::IMP fn) {
  auto it = registry().find(fn);
  if (it == registry().end())
    return std::make_shared<FnImp>(typeid(UnknownSignature), currentContext().image, fn, nullptr);
  return std::make_shared<FnImp>(*it->second.signature, currentContext().image, fn,
                                 it->second.invoke);
}

// Registered: found by its name. Only a class still being made takes new variables.
bool isRegistered(Class* cls) { return cls->runtime().getClass(cls->name()) == cls; }

}  // namespace

// What a plug-in's slot holds: the previous implementation's own function when it has one, else
// a handle that only the runtime can call (the device's methods are not plain functions here).
ios::IMP Runtime::handOut(const Imp& imp) {
  if (!imp) return nullptr;
  ios::IMP handle = imp->address();
  if (!handle) handle = reinterpret_cast<ios::IMP>(const_cast<ImpBase*>(imp.get()));
  handedOut_[handle] = imp;
  return handle;
}

Imp Runtime::handedOut(ios::IMP handle) const {
  auto it = handedOut_.find(handle);
  return it == handedOut_.end() ? Imp() : it->second;
}

}  // namespace host

namespace ios {

using host::currentProcess;

Class objc_getClass(const char* name) { return name ? host::objc_getClass(name) : nullptr; }
Class object_getClass(id obj) { return obj ? obj->isa() : nullptr; }
const char* class_getName(Class cls) { return cls ? cls->name().c_str() : "nil"; }
Class class_getSuperclass(Class cls) { return cls ? cls->superclass() : nullptr; }
BOOL class_isMetaClass(Class cls) { return cls && cls->isMetaclass(); }
BOOL class_respondsToSelector(Class cls, SEL sel) { return cls && sel && cls->lookup(sel); }

BOOL class_addMethod(Class cls, SEL name, IMP fn, const char* types) {
  return host::class_addMethod(cls, name, host::fromAddress(fn), types);
}

Ivar class_getInstanceVariable(Class cls, const char* name) {
  return cls && name ? cls->findIvar(name) : nullptr;
}
const char* ivar_getName(Ivar ivar) { return ivar ? ivar->name.c_str() : nullptr; }
const char* ivar_getTypeEncoding(Ivar ivar) { return ivar ? ivar->encoding.c_str() : nullptr; }
// The simulator keeps an object's variables beside it, not inside it: the offset is the
// variable's position among them, and ivarRef is the way to reach its value.
ptrdiff_t ivar_getOffset(Ivar ivar) {
  return ivar ? static_cast<ptrdiff_t>(ivar->index * sizeof(void*)) : 0;
}

// Instances inherit the superclass's instance variables; `extraBytes` is taken for the phone's
// signature only.
Class objc_allocateClassPair(Class superclass, const char* name, size_t) {
  if (!name) return nullptr;
  return currentProcess().runtime().allocateClass(name, superclass);
}

BOOL class_addIvar(Class cls, const char* name, size_t, uint8_t, const char* types) {
  if (!cls || !name || !types || cls->isMetaclass() || host::isRegistered(cls)) return NO;
  const std::string t = types;
  if (cls->findIvar(name)) return NO;
  if (t == "@")
    cls->addIvar<id>(name);
  else if (t.size() > 3 && t.starts_with("@\"") && t.back() == '"')
    cls->addObjectIvar(name, t.substr(2, t.size() - 3));
  else if (t == "#")
    cls->addIvar<Class>(name);
  else if (t == ":")
    cls->addIvar<SEL>(name);
  else if (t == "B")
    cls->addIvar<bool>(name);
  else if (t == "c")
    cls->addIvar<signed char>(name);
  else if (t == "i")
    cls->addIvar<int>(name);
  else if (t == "I")
    cls->addIvar<unsigned int>(name);
  else if (t == "q")
    cls->addIvar<long>(name);
  else if (t == "Q")
    cls->addIvar<unsigned long>(name);
  else if (t == "f")
    cls->addIvar<float>(name);
  else if (t == "d")
    cls->addIvar<double>(name);
  else
    return NO;
  return YES;
}

void objc_registerClassPair(Class cls) {
  if (cls) cls->runtime().registerClass(cls);
}
SEL sel_registerName(const char* name) { return name ? host::sel_registerName(name) : nullptr; }
const char* sel_getName(SEL sel) { return host::selName(sel).c_str(); }

namespace {
// The object counts as the root class does: no class on its way up replaces retain or release
// (only the platform's own NSObject defines them), so the message would do exactly that.
bool rootCounting(id obj, SEL cmd) {
  const host::Method* m = obj->isa()->lookup(cmd);
  return m && m->imp && !m->imp->owner();
}
}  // namespace

id objc_retain(id obj) {
  if (!obj) return nil;
  static const SEL retainSel = host::sel("retain");
  // A freed object crashes the process here as its message would.
  if (obj->deallocated() || rootCounting(obj, retainSel))
    obj->isa()->runtime().retain(obj);
  else
    host::send<id()>(obj, retainSel);
  return obj;
}

void objc_release(id obj) {
  if (!obj) return;
  static const SEL releaseSel = host::sel("release");
  if (obj->deallocated() || rootCounting(obj, releaseSel))
    obj->isa()->runtime().release(obj);
  else
    host::send<void()>(obj, releaseSel);
}

void* objc_autoreleasePoolPush() {
  host::Runtime& rt = currentProcess().runtime();
  rt.pushPool();
  return reinterpret_cast<void*>(rt.poolDepth());
}

void objc_autoreleasePoolPop(void* pool) {
  host::Runtime& rt = currentProcess().runtime();
  const auto depth = reinterpret_cast<uintptr_t>(pool);
  // Leaving by a crash: the process is gone, nothing is released.
  const bool crashing = std::uncaught_exceptions() > 0;
  while (depth > 0 && rt.poolDepth() >= depth) crashing ? rt.dropPool() : rt.popPool();
}

void MSHookMessageEx(Class cls, SEL sel, IMP replacement, IMP* result) {
  host::Imp previous;
  host::MSHookMessageEx(cls, sel, replacement ? host::fromAddress(replacement) : host::Imp(),
                        &previous);
  if (result) *result = cls ? currentProcess().runtime().handOut(previous) : nullptr;
}

namespace detail {

void registerImp(IMP fn, const std::type_info& signature, Invoker invoke) {
  auto [it, added] = host::registry().emplace(fn, host::Registered{&signature, invoke});
  if (!added && *it->second.signature != signature)
    throw host::SignatureMismatch("one function registered as " + host::demangle(signature) +
                                  " and " + host::demangle(*it->second.signature));
}

void send(id self, SEL cmd, const std::type_info& signature, void* args, void* result) {
  const host::Method& m = host::methodFor(self, cmd);
  if (m.imp) host::invokeImp(*m.imp, false, self, cmd, signature, args, result);
}

void callImp(IMP imp, id self, SEL cmd, const std::type_info& signature, void* args, void* result) {
  host::Imp found = currentProcess().runtime().handedOut(imp);
  if (!found) throw std::logic_error("a call through an implementation this process never gave");
  host::invokeImp(*found, true, self, cmd, signature, args, result);
}

void* ivarAddress(id obj, Ivar ivar, const char* encoding) {
  if (!obj || !ivar) throw std::logic_error("instance variable of nothing");
  if (obj->isa()->findIvar(ivar->name) != ivar)
    throw std::logic_error("instance variable " + ivar->name + " is not one of " +
                           obj->isa()->name() + "'s");
  if (!ios::ivarReadsAs(ivar->encoding.c_str(), encoding))
    throw host::SignatureMismatch("instance variable " + ivar->name + " is '" + ivar->encoding +
                                  "', read as '" + encoding + "'");
  return ivar->address(obj->ivarStorage().at(ivar->index));
}

void unterminatedVarArgs(SEL cmd) {
  throw host::SignatureMismatch("the list of " + host::selName(cmd) + " does not end with nil");
}

}  // namespace detail
}  // namespace ios
