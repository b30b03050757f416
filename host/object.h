// Objects and classes of the simulated object runtime. Classes are found by name, carry a
// metaclass for their class methods, a method table keyed by selector with a per-class look-up
// cache, and named instance variables with a declared C++ type.
#pragma once

#include <ios/encoding.h>

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "host/flat_table.h"
#include "host/imp.h"
#include "host/json_fwd.h"

namespace host {
class Runtime;
struct Method;
struct ImageInstance;
}  // namespace host

// The engine completes the contract's opaque object types: an object of the simulated runtime
// is an objc_object, a class an objc_class, so that an `id` a plug-in holds is the engine's own
// pointer and no conversion stands between them.
namespace ios {

struct objc_object {
  using Object = objc_object;  // the engine's name for it, so that subclasses say Object::Object
  using Class = host::Class;
  using Json = host::Json;
  using Runtime = host::Runtime;

  explicit objc_object(Class* isa) : isa_(isa) {}
  virtual ~objc_object() = default;
  objc_object(const objc_object&) = delete;
  objc_object& operator=(const objc_object&) = delete;

  Class* isa() const { return isa_; }
  // How the object appears in the trace; by default its class name.
  virtual Json describe() const;

  // Reference counting as on the phone: an object made by alloc/new/copy starts at one and is
  // deallocated when its count reaches zero. The engine's own retain and release go through the
  // runtime's checks, so that touching a deallocated object crashes its process there too.
  int retainCount() const { return retainCount_; }
  void retain();
  void release();
  // A string literal's object or a class: never counted, never freed.
  bool immortal() const { return immortal_; }
  // Freed: only its class and who freed it remain (see Runtime::deallocate).
  bool deallocated() const { return deallocated_; }
  // The plug-in image whose code made it; null for the device's own objects.
  const host::ImageInstance* madeBy() const { return deallocated_ ? nullptr : madeBy_; }
  // Once deallocated: the image whose code freed it; null for the device's own code.
  const host::ImageInstance* freedBy() const { return deallocated_ ? madeBy_ : nullptr; }

  // What a platform class's dealloc does with the objects it holds: releases them. Classes that
  // hold objects override it; it runs once, just before the object is freed.
  virtual void releaseHeld() {}

  std::vector<std::any>& ivarStorage() { return ivars_; }

  // An object's memory is a slot of its process's object memory (host/object_slots.h), where
  // what a freed object leaves stays readable until a new object takes the slot.
  static void* operator new(std::size_t bytes);
  static void operator delete(void* memory) noexcept;
  static void* operator new(std::size_t, void* at) noexcept { return at; }
  static void operator delete(void*, void*) noexcept {}

 private:
  friend class host::Runtime;
  friend struct objc_class;
  Class* isa_;
  int retainCount_ = 1;
  bool immortal_ = false;
  bool deallocated_ = false;
  uint32_t liveIndex_ = UINT32_MAX;  // its place among the runtime's live objects
  // The maker while alive; once deallocated, the image whose code freed it.
  const host::ImageInstance* madeBy_ = nullptr;
  std::vector<std::any> ivars_;
};

}  // namespace ios

namespace host {

struct Method {
  Sel sel = nullptr;
  Imp imp;
  std::string types;  // type encoding, exactly as given to class_addMethod (empty for built-ins)
};

}  // namespace host

namespace ios {

struct objc_ivar {
  std::string name;
  const std::type_info* type;
  std::string encoding;  // as @encode writes it
  size_t index;          // position in the object's ivar storage
  std::function<std::any()> makeDefault;
  void* (*address)(std::any& value);  // the value inside its storage
};

struct objc_class : objc_object {
  using Factory = std::function<std::unique_ptr<host::Object>(Class*)>;
  using Method = host::Method;
  using Sel = host::Sel;
  using Imp = host::Imp;
  using Ivar = ios::Ivar;

  objc_class(Runtime& rt, std::string name, Class* superclass, Class* isa, bool isMeta);
  // A class is never freed while its process runs: it lives outside the object memory.
  static void* operator new(std::size_t bytes) { return ::operator new(bytes); }
  static void operator delete(void* memory) noexcept { ::operator delete(memory); }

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
    return addIvarImpl(
        std::move(name), typeid(T), ios::typeEncoding<T>(), [] { return std::any(T{}); },
        [](std::any& v) -> void* { return std::any_cast<T>(&v); });
  }
  // An object variable declared with its class (`NSHashTable* _observers`): encoded as the
  // phone's compiler writes it, `@"NSHashTable"`, and read as an id.
  Ivar addObjectIvar(std::string name, const std::string& className) {
    return addIvarImpl(
        std::move(name), typeid(ios::id), ("@\"" + className + "\"").c_str(),
        [] { return std::any(ios::id{}); },
        [](std::any& v) -> void* { return std::any_cast<ios::id>(&v); });
  }
  Ivar findIvar(const std::string& name) const;
  size_t ivarCount() const;
  void collectIvarDefaults(std::vector<std::any>& out) const;

  Json describe() const override;

 private:
  friend host::Runtime;
  Ivar addIvarImpl(std::string name, const std::type_info& type, const char* encoding,
                   std::function<std::any()> def, void* (*address)(std::any&));

  Runtime& rt_;
  // The look-up cache by selector index, emptied whenever any method or class of the runtime
  // changes; declared next to the runtime's reference, so that a look-up reads one line of the
  // class.
  const Method* cacheFill(Sel sel) const;
  mutable host::FlatTable<uint32_t, const Method*, ~uint32_t{0}> cache_;
  mutable uint64_t cacheGeneration_ = 0;
  std::string name_;
  Class* super_;
  bool isMeta_;
  Class* owner_ = nullptr;  // for a metaclass: its class
  Factory factory_;
  std::unordered_map<uint32_t, Method> methods_;
  std::vector<std::unique_ptr<objc_ivar>> ivars_;
};

}  // namespace ios

namespace host {

using Ivar = ios::Ivar;

using ios::ivarRef;

}  // namespace host
