/*
 * Defines the members of the runtime's objects and classes. Object memory comes from the process's
 * object slots rather than the general heap. retain and release pass to the runtime unless the
 * object is immortal. Method lookup walks the superclass chain and caches each result per class,
 * and the cache stays valid only while the runtime's generation number is unchanged. Instance
 * variables are numbered across the whole chain so that every object keeps a single flat storage
 * vector.
 */
#include "host/object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "host/object_slots.h"
#include "host/runtime.h"

namespace host {

// __cxa_demangle returns a malloc'd buffer, or null on failure; in that case the mangled name is
// used, and freeing null does nothing.
std::string demangle(const std::type_info& t) {
  int status = 0;
  char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string out = (status == 0 && name) ? name : t.name();
  std::free(name);
  return out;
}

// The base implementation records nothing.
void ImpBase::recordPacked(const CallOrigin&, Id, Sel, void*) const {}

}  // namespace host

namespace ios {

host::Json objc_object::describe() const {
  return isa_ ? host::Json(isa_->name()) : host::Json(nullptr);
}

objc_class::objc_class(Runtime& rt, std::string name, Class* superclass, Class* isa, bool isMeta)
    : objc_object(isa), rt_(rt), name_(std::move(name)), super_(superclass), isMeta_(isMeta) {
  // A class lives as long as its process: retain and release leave it be.
  immortal_ = true;
}

void* objc_object::operator new(std::size_t bytes) { return host::ObjectSlots::allocate(bytes); }

void objc_object::operator delete(void* memory) noexcept { host::ObjectSlots::deallocate(memory); }

// A deallocated object is not immortal, so it reaches the runtime, whose check crashes the
// process.
void objc_object::retain() {
  if (immortal_) return;
  isa_->runtime().retain(this);
}

void objc_object::release() {
  if (immortal_) return;
  isa_->runtime().release(this);
}

}  // namespace ios

namespace host {}  // namespace host

namespace ios {

using host::Imp;
using host::Json;
using host::Method;

Json objc_class::describe() const { return Json(instanceClass()->name()); }

const Method* objc_class::ownMethod(Sel sel) const {
  auto it = methods_.find(sel->index);
  return it == methods_.end() ? nullptr : &it->second;
}

// Any setOwnMethod in the runtime bumps the generation, which lazily invalidates every class's
// cache at its next lookup.
const Method* objc_class::lookup(Sel sel) const {
  if (cacheGeneration_ == rt_.generation())
    if (const Method* const* cached = cache_.find(sel->index)) return *cached;
  return cacheFill(sel);
}

const Method* objc_class::cacheFill(Sel sel) const {
  if (cacheGeneration_ != rt_.generation()) {
    cache_.clear();
    cacheGeneration_ = rt_.generation();
  }
  const Method* found = nullptr;
  // The nearest class that defines the selector wins. For example, if C has no method but its
  // superclass B does, B's method is cached in C. A miss is cached too, as null, so an unknown
  // selector is answered from the cache next time.
  for (const Class* c = this; c && !found; c = c->super_) found = c->ownMethod(sel);
  cache_.insert(sel->index, found);
  return found;
}

Method& objc_class::setOwnMethod(Sel sel, Imp imp, std::string types) {
  // An empty imp skips the shape check and is stored as is.
  if (imp) host::checkShape(sel, *imp, (std::string(isMeta_ ? "+[" : "-[") + name_).c_str());
  // A selector that is already defined is overwritten in place.
  Method& m = methods_[sel->index];
  m.sel = sel;
  m.imp = std::move(imp);
  m.types = std::move(types);
  rt_.bumpGeneration();
  return m;
}

bool objc_class::isSubclassOf(const Class* other) const {
  for (const Class* c = this; c; c = c->super_)
    if (c == other) return true;
  return false;
}

const objc_class::Factory* objc_class::factory() const {
  for (const Class* c = this; c; c = c->super_)
    if (c->factory_) return &c->factory_;
  return nullptr;
}

Ivar objc_class::addIvarImpl(std::string name, const std::type_info& type, const char* encoding,
                             std::function<std::any()> def, void* (*address)(std::any&)) {
  // findIvar searches superclasses too, so reusing a superclass's variable name also throws.
  if (findIvar(name)) throw std::logic_error("instance variable " + name + " defined twice");
  ivars_.push_back(std::make_unique<objc_ivar>(
      objc_ivar{std::move(name), &type, encoding, ivarCount(), std::move(def), address}));
  return ivars_.back().get();
}

Ivar objc_class::findIvar(const std::string& name) const {
  for (const Class* c = this; c; c = c->super_)
    for (const auto& iv : c->ivars_)
      if (iv->name == name) return iv.get();
  return nullptr;
}

size_t objc_class::ivarCount() const {
  size_t n = 0;
  for (const Class* c = this; c; c = c->super_) n += c->ivars_.size();
  return n;
}

// Each variable writes its default to its own index, so the order of the chain walk does not
// matter.
void objc_class::collectIvarDefaults(std::vector<std::any>& out) const {
  out.resize(ivarCount());
  for (const Class* c = this; c; c = c->super_)
    for (const auto& iv : c->ivars_) out[iv->index] = iv->makeDefault();
}

}  // namespace ios
