#include "host/runtime.h"

#include <stdexcept>

#include "host/context.h"
#include "host/message.h"
#include "host/process.h"
#include "host/world.h"

namespace host {

Runtime::Runtime(Process& process) : process_(process) {}

Class* Runtime::defineClass(const std::string& name, Class* superclass) {
  Class* cls = allocateClass(name, superclass);
  if (!cls) throw std::logic_error("class " + name + " defined twice");
  registerClass(cls);
  return cls;
}

Class* Runtime::allocateClass(const std::string& name, Class* superclass) {
  if (classes_.count(name) || allocated_.count(name)) return nullptr;
  // A root class's metaclass inherits from the root class itself, as on the phone: a class
  // answers the root class's instance methods too (-class, -respondsToSelector:, ...).
  auto meta = std::make_unique<Class>(*this, name, nullptr, nullptr, true);
  auto cls = std::make_unique<Class>(*this, name, superclass, meta.get(), false);
  meta->super_ = superclass ? superclass->isa() : cls.get();
  meta->owner_ = cls.get();
  Class* raw = cls.get();
  metaclasses_.push_back(std::move(meta));
  allocated_.emplace(name, std::move(cls));
  return raw;
}

void Runtime::registerClass(Class* cls) {
  if (!cls) return;
  auto it = allocated_.find(cls->name());
  if (it == allocated_.end() || it->second.get() != cls) return;
  classes_.emplace(cls->name(), std::move(it->second));
  allocated_.erase(it);
  bumpGeneration();
}

Class* Runtime::getClass(std::string_view name) const {
  auto it = classes_.find(std::string(name));
  return it == classes_.end() ? nullptr : it->second.get();
}

Id Runtime::createInstance(Class* cls) {
  if (!cls) return nullptr;
  const Class::Factory* factory = cls->factory();
  std::unique_ptr<Object> obj = factory ? (*factory)(cls) : std::make_unique<Object>(cls);
  cls->collectIvarDefaults(obj->ivars_);
  Object* raw = obj.release();
  track(raw);
  return raw;
}

void throwMismatch(const ImpBase& imp, const std::type_info& wanted, Sel sel) {
  throw SignatureMismatch(selName(sel) + " is " + demangle(imp.signature()) + ", called as " +
                          demangle(wanted));
}

Class* objc_getClass(std::string_view name) { return currentProcess().runtime().getClass(name); }

static Json hookArgs(Class* cls, Sel sel, const char* kind) {
  Json a = Json::object();
  a["class"] = cls ? Json(cls->instanceClass()->name()) : Json(nullptr);
  a["meta"] = cls ? cls->isMetaclass() : false;
  a["selector"] = selName(sel);
  a["kind"] = kind;
  return a;
}

bool class_addMethod(Class* cls, Sel sel, Imp imp, const char* types) {
  Json a = hookArgs(cls, sel, "add");
  a["types"] = types ? types : "";
  currentProcess().world().recordOp("class_addMethod", std::move(a));
  if (!cls || cls->ownMethod(sel)) return false;
  cls->setOwnMethod(sel, std::move(imp), types ? types : "");
  return true;
}

void MSHookMessageEx(Class* cls, Sel sel, Imp replacement, Imp* slot) {
  currentProcess().world().recordOp("MSHookMessageEx", hookArgs(cls, sel, "replace"));
  // A class the running OS lacks: nothing is replaced and the slot stays empty, so passing a
  // call on through it does nothing.
  if (!cls) return;
  const Method* existing = cls->lookup(sel);
  if (existing && existing->imp && replacement &&
      existing->imp->signature() != replacement->signature())
    throw SignatureMismatch("replacement of " + selName(sel) + " is " +
                            demangle(replacement->signature()) + ", the method is " +
                            demangle(existing->imp->signature()));
  Imp previous = existing ? existing->imp : Imp();
  std::string types = existing ? existing->types : std::string();
  cls->setOwnMethod(sel, std::move(replacement), std::move(types));
  if (slot) *slot = std::move(previous);
}

}  // namespace host
