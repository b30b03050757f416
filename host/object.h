// Objects and classes of the simulated object runtime. Classes are found by name, carry a
// metaclass for their class methods, a method table keyed by selector with a per-class look-up
// cache, and named instance variables with a declared C++ type.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "host/imp.h"
#include "host/trace.h"

namespace host {

class Class;
class Runtime;

class Object {
 public:
  explicit Object(Class* isa) : isa_(isa) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Class* isa() const { return isa_; }
  // How the object appears in the trace; by default its class name.
  virtual Json describe() const;

  // Reference counting as the plug-ins see it. Memory is owned by the process's runtime and stays
  // valid until the device goes away, so a reference kept after a release never dangles.
  int retainCount() const { return retainCount_; }
  void retain() { ++retainCount_; }
  void release() { --retainCount_; }

  std::vector<std::any>& ivarStorage() { return ivars_; }

 private:
  friend class Runtime;
  Class* isa_;
  int retainCount_ = 1;
  std::vector<std::any> ivars_;
};

struct Method {
  Sel sel;
  Imp imp;
  std::string types;  // type encoding, exactly as given to class_addMethod (empty for built-ins)
};

struct IvarDef {
  std::string name;
  const std::type_info* type;
  size_t index;  // position in the object's ivar storage
  std::function<std::any()> makeDefault;
};
using Ivar = const IvarDef*;

class Class : public Object {
 public:
  using Factory = std::function<std::unique_ptr<Object>(Class*)>;

  Class(Runtime& rt, std::string name, Class* superclass, Class* isa, bool isMeta);

  const std::string& name() const { return name_; }
  Class* superclass() const { return super_; }
  bool isMetaclass() const { return isMeta_; }
  Runtime& runtime() const { return rt_; }
  // The class whose instances this metaclass describes (itself for an ordinary class).
  Class* instanceClass() const { return isMeta_ ? owner_ : const_cast<Class*>(this); }

  // Method resolution through the superclass chain, cached per class.
  const Method* lookup(Sel sel) const;
  const Method* ownMethod(Sel sel) const;
  Method& setOwnMethod(Sel sel, Imp imp, std::string types);
  bool isSubclassOf(const Class* other) const;

  // Instances are made by the nearest factory up the chain; a plain Object otherwise.
  void setFactory(Factory f) { factory_ = std::move(f); }
  const Factory* factory() const;

  template <class T>
  Ivar addIvar(std::string name) {
    return addIvarImpl(std::move(name), typeid(T), [] { return std::any(T{}); });
  }
  Ivar findIvar(const std::string& name) const;
  size_t ivarCount() const;
  void collectIvarDefaults(std::vector<std::any>& out) const;

  Json describe() const override;

 private:
  friend class Runtime;
  Ivar addIvarImpl(std::string name, const std::type_info& type, std::function<std::any()> def);

  Runtime& rt_;
  std::string name_;
  Class* super_;
  bool isMeta_;
  Class* owner_ = nullptr;  // for a metaclass: its class
  Factory factory_;
  std::unordered_map<uint32_t, Method> methods_;
  mutable std::unordered_map<uint32_t, const Method*> cache_;
  mutable uint64_t cacheGeneration_ = 0;
  std::vector<std::unique_ptr<IvarDef>> ivars_;
};

// The value of an instance variable, type-checked against its declaration.
template <class T>
T& ivarRef(Id obj, Ivar ivar) {
  if (!obj || !ivar) throw std::logic_error("instance variable of nothing");
  if (*ivar->type != typeid(T))
    throw SignatureMismatch("instance variable " + ivar->name + " is " + demangle(*ivar->type) +
                            ", not " + demangle(typeid(T)));
  return *std::any_cast<T>(&obj->ivarStorage().at(ivar->index));
}

}  // namespace host
