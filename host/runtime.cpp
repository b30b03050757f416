#include "host/runtime.h"

#include <cctype>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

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
  FoundClass& found =
      found_[((reinterpret_cast<uintptr_t>(name.data()) >> 3) ^ name.size()) % found_.size()];
  if (found.cls && found.text == name.data() && found.size == name.size() &&
      found.cls->name() == name)
    return found.cls;
  auto it = classes_.find(name);
  if (it == classes_.end()) return nullptr;
  found = {name.data(), name.size(), it->second.get()};
  return found.cls;
}

Id Runtime::createInstance(Class* cls) {
  if (!cls) return nullptr;
  const Class::Factory* factory = cls->factory();
  std::unique_ptr<Object> obj;
  {
    ObjectSlots::Making in(slots_);
    obj = factory ? (*factory)(cls) : std::make_unique<Object>(cls);
  }
  cls->collectIvarDefaults(obj->ivars_);
  Object* raw = obj.release();
  track(raw);
  return raw;
}

std::string describeShape(const MethodShape& shape) {
  std::string words =
      std::to_string(shape.named) + " named argument" + (shape.named == 1 ? "" : "s");
  return shape.variadic ? words + ", then a nil-terminated list" : words;
}

void checkShape(Sel sel, const ImpBase& imp, const char* className) {
  const MethodShape& shape = imp.shape();
  if (shape.named < 0) return;
  const std::string& name = selName(sel);
  int colons = 0;
  for (char c : name) colons += c == ':';
  if (shape.named == colons) return;
  throw SignatureMismatch(std::string(className) + " " + name + "] takes " +
                          std::to_string(colons) + " named argument" + (colons == 1 ? "" : "s") +
                          " (one per ':'), declared as " + demangle(imp.signature()) + " with " +
                          describeShape(shape));
}

void throwMismatch(const ImpBase& imp, const std::type_info& wanted, Sel sel) {
  std::string shape = imp.shape().named >= 0 ? " (" + describeShape(imp.shape()) + ")" : "";
  throw SignatureMismatch(selName(sel) + " is " + demangle(imp.signature()) + shape +
                          ", called as " + demangle(wanted));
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

namespace {

// Past one type of an Objective-C type encoding: its qualifiers, the type (a pointer's pointee,
// an object's quoted class, a structure, array or union to its closing bracket) and any offset
// digits after it.
const char* skipType(const char* t) {
  while (*t && std::strchr("rnNoORV", *t)) ++t;
  if (!*t) return t;
  const char c = *t++;
  if (c == '^') {
    t = skipType(t);
  } else if (c == '@' && *t == '?') {
    ++t;
  } else if (c == '@' && *t == '"') {
    const char* close = std::strchr(t + 1, '"');
    t = close ? close + 1 : t + std::strlen(t);
  } else if (c == '{' || c == '[' || c == '(') {
    int depth = 1;
    for (; *t && depth > 0; ++t) {
      if (*t == '{' || *t == '[' || *t == '(') ++depth;
      if (*t == '}' || *t == ']' || *t == ')') --depth;
    }
  }
  while (std::isdigit(static_cast<unsigned char>(*t))) ++t;
  return t;
}

// Refuses an added method's type encoding that is not a method's of this selector: the return
// type, the receiver ('@'), the selector (':'), then one type per ':' of the selector. Nothing on
// the phone checks it, but whatever builds a method signature from it (forwarding, a proxy,
// NSInvocation) reads the arguments it describes.
void checkMethodTypes(Class* cls, Sel sel, const char* types) {
  std::vector<std::string> parts;
  for (const char* t = types; *t;) {
    const char* next = skipType(t);
    parts.emplace_back(t, next);
    t = next;
  }
  const std::string& name = selName(sel);
  size_t colons = 0;
  for (char c : name) colons += c == ':';
  const auto bare = [](const std::string& part) {
    return part.substr(0, part.find_first_of("0123456789"));
  };
  if (parts.size() >= 3 && bare(parts[1]) == "@" && bare(parts[2]) == ":" &&
      parts.size() - 3 == colons)
    return;
  throw SignatureMismatch(std::string(cls->isMetaclass() ? "+[" : "-[") +
                          cls->instanceClass()->name() + " " + name + "] added with types \"" +
                          types + "\": a method's are its return type, '@', ':' and " +
                          std::to_string(colons) + " argument type" + (colons == 1 ? "" : "s"));
}

}  // namespace

bool class_addMethod(Class* cls, Sel sel, Imp imp, const char* types) {
  if (cls && types) checkMethodTypes(cls, sel, types);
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
