/*
 * Defines the simulated value classes (NSString, NSNumber, NSData, NSDate, NSArray, NSDictionary,
 * their mutable forms and NSPropertyListSerialization) on a process's runtime, and converts
 * between them and property-list values. Strings, numbers, data and dates are all ValueObject
 * holding a PValue, and arrays hold retained Ids. A dictionary may hold a shared parsed PDict as
 * `backing`, from which it makes objects per key on demand; materialise turns the rest into owned
 * objects before any change. newObject gives owned objects, while toObject and the class
 * constructors give autoreleased ones. toValue walks objects back into a PValue.
 */
#include "host/values.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "host/context.h"
#include "host/foundation.h"
#include "host/message.h"
#include "host/process.h"
#include "host/runtime.h"
#include "host/trace_hook.h"
#include "host/world.h"

namespace host {
namespace {

// The runtime of whichever process is running, so every method below acts on the current process.
Runtime& runtime() { return currentProcess().runtime(); }

// make*/newValue give an owned object (as alloc does); what a constructor answers other than
// alloc/new/copy/mutableCopy goes through autorelease().
template <class T>
T* make(const char* className) {
  Runtime& rt = runtime();
  // The class must already be defined on this runtime; the factory it was given decides the
  // concrete C++ type cast to here.
  return static_cast<T*>(rt.createInstance(rt.getClass(className)));
}

Id newValue(const char* className, PValue v) {
  auto* o = make<ValueObject>(className);
  o->value = std::move(v);
  return o;
}

// Nil passes through, so callers need not test for it before autoreleasing.
Id autorelease(Id o) { return o ? runtime().autorelease(o) : o; }

Id makeValue(const char* className, PValue v) {
  return autorelease(newValue(className, std::move(v)));
}

// An owned object for a property-list value; a collection owns what it holds.
Id newObject(const PValue& v);

const PValue* valueOf(Id o) {
  // No class derives from it: its type is told without a dynamic_cast, as every settings
  // look-up asks this of its key.
  if (!o || typeid(*o) != typeid(ValueObject)) return nullptr;
  // Strings, numbers, data and dates all answer here, whatever their class name.
  return &static_cast<ValueObject*>(o)->value;
}

template <class T>
T* as(Id o) {
  // Unchecked: the receiver's type is trusted to match the class the method was defined on.
  return static_cast<T*>(o);
}

// boolValue, intValue, integerValue, floatValue, doubleValue: the readings NSNumber and NSString
// answer, and nothing else does.
void defineNumberReadings(Class* cls) {
  defineMethod<bool()>(cls, "boolValue",
                       [](Id self, Sel) { return boolValue(as<ValueObject>(self)->value); });
  // The reading is cut down to int, so a value past int's range does not survive.
  defineMethod<int()>(cls, "intValue",
                      [](Id self, Sel) { return int(intValue(as<ValueObject>(self)->value)); });
  defineMethod<long()>(cls, "integerValue",
                       [](Id self, Sel) { return long(intValue(as<ValueObject>(self)->value)); });
  defineMethod<float()>(cls, "floatValue",
                        [](Id self, Sel) { return floatValue(as<ValueObject>(self)->value); });
  defineMethod<double()>(cls, "doubleValue",
                         [](Id self, Sel) { return doubleValue(as<ValueObject>(self)->value); });
}

void defineStrings(Runtime& rt) {
  Class* ns = rt.getClass("NSObject");
  Class* str = rt.defineClass("NSString", ns);
  str->setFactory([](Class* c) { return std::make_unique<ValueObject>(c); });
  // Defined on the metaclass, so this is a class method; a null C string gives nil.
  defineMethod<Id(const char*)>(str->isa(), "stringWithUTF8String:", [](Id, Sel, const char* s) {
    return s ? makeString(s) : nullptr;
  });
  defineMethod<const char*()>(str, "UTF8String", [](Id self, Sel) {
    const std::string* s = as<ValueObject>(self)->value.string();
    // A value that is not a string gives "". The pointer is into the object's own string, so it
    // lasts only while the object and its value do.
    return s ? s->c_str() : "";
  });
  defineMethod<unsigned long()>(str, "length", [](Id self, Sel) {
    const std::string* s = as<ValueObject>(self)->value.string();
    return s ? static_cast<unsigned long>(s->size()) : 0UL;
  });
  defineMethod<bool(Id)>(str, "isEqualToString:", [](Id self, Sel, Id other) {
    const std::string* a = stringOf(self);
    const std::string* b = stringOf(other);
    // Nil or a non-string on either side gives false, so two nils are not equal.
    return a && b && *a == *b;
  });
  // A new string of the two texts; nil is refused, as the phone raises for it.
  defineMethod<Id(Id)>(str, "stringByAppendingString:", [](Id self, Sel, Id other) {
    const std::string* a = stringOf(self);
    const std::string* b = stringOf(other);
    if (!b) throw std::logic_error("-[NSString stringByAppendingString:] given nil or no string");
    // A receiver that is not a string counts as empty text.
    return makeString((a ? *a : std::string()) + *b);
  });
  // NSString reads its leading number, as NSNumber's readings do for numbers.
  defineNumberReadings(str);
}

void defineNumbers(Runtime& rt) {
  Class* ns = rt.getClass("NSObject");
  Class* num = rt.defineClass("NSNumber", ns);
  num->setFactory([](Class* c) { return std::make_unique<ValueObject>(c); });
  defineMethod<Id(bool)>(num->isa(), "numberWithBool:", [](Id, Sel, bool b) {
    return makeValue("NSNumber", PValue(b));
  });
  defineMethod<Id(int)>(num->isa(), "numberWithInt:", [](Id, Sel, int i) {
    // Both int and long are widened to int64_t, so the stored value does not depend on which
    // constructor made it.
    return makeValue("NSNumber", PValue(int64_t{i}));
  });
  defineMethod<Id(long)>(num->isa(), "numberWithInteger:", [](Id, Sel, long i) {
    return makeValue("NSNumber", PValue(int64_t{i}));
  });
  defineMethod<Id(float)>(num->isa(), "numberWithFloat:", [](Id, Sel, float f) {
    return makeValue("NSNumber", PValue(f));
  });
  defineMethod<Id(double)>(num->isa(), "numberWithDouble:", [](Id, Sel, double d) {
    return makeValue("NSNumber", PValue(d));
  });
  defineNumberReadings(num);
  // Data and dates answer no number readings, as on the phone: a plug-in tests the kind first.
  Class* data = rt.defineClass("NSData", ns);
  data->setFactory([](Class* c) { return std::make_unique<ValueObject>(c); });
  // The whole file, or nil when it cannot be read (missing, an I/O error, a mode that forbids
  // reading, or larger than the property-list readers take: the simulator bounds what it holds).
  defineMethod<Id(Id)>(data->isa(), "dataWithContentsOfFile:", [](Id, Sel, Id path) {
    // A non-string path gives nil, just as an unreadable file does.
    const std::string* p = stringOf(path);
    if (!p) return Id(nullptr);
    const DeviceRoot& root = currentProcess().world().root();
    auto bytes = root.read(*p, root.plistLimit());
    if (!bytes) return Id(nullptr);
    return makeValue("NSData", PValue(PData{{bytes->begin(), bytes->end()}}));
  });
  // Parses data as the file readers do (either form); nil when it is no property list. Neither
  // the format nor an error object is answered.
  defineMethod<Id(Id, unsigned long, unsigned long*, Id*)>(
      rt.defineClass("NSPropertyListSerialization", ns)->isa(),
      "propertyListWithData:options:format:error:",
      [](Id, Sel, Id bytes, unsigned long, unsigned long*, Id* error) {
        // The error slot is cleared first, so a caller sees nil even when parsing fails. The
        // options and format arguments are ignored, and the format slot is left as it was.
        if (error) *error = nullptr;
        const PValue* value = valueOf(bytes);
        // Only an object whose value is data is parsed; any other object, or nil, gives nil.
        const auto* raw = value ? std::get_if<PData>(&value->storage()) : nullptr;
        if (!raw) return Id(nullptr);
        auto parsed = parsePlist(std::string(raw->bytes.begin(), raw->bytes.end()),
                                 currentProcess().world().root().plistLimit());
        return parsed ? toObject(*parsed) : Id(nullptr);
      });
  rt.defineClass("NSDate", ns)->setFactory([](Class* c) {
    return std::make_unique<ValueObject>(c);
  });
}

void defineArrays(Runtime& rt) {
  Class* ns = rt.getClass("NSObject");
  Class* arr = rt.defineClass("NSArray", ns);
  arr->setFactory([](Class* c) { return std::make_unique<ArrayObject>(c); });
  Class* mut = rt.defineClass("NSMutableArray", arr);
  defineMethod<Id()>(arr->isa(), "array", [](Id self, Sel) {
    // The instance is of the receiving class, so [NSMutableArray array] gives a mutable array.
    return autorelease(runtime().createInstance(static_cast<Class*>(self)));
  });
  defineVariadicMethod<Id(Id, ...)>(
      arr->isa(), "arrayWithObjects:", [](Id self, Sel, Id first, ios::VarArgs rest) {
        auto* a = as<ArrayObject>(runtime().createInstance(static_cast<Class*>(self)));
        // A nil first object gives an empty array and ignores the rest.
        if (first) {
          a->items.push_back(first);
          a->items.insert(a->items.end(), rest.items, rest.items + rest.count);
        }
        // Each item is retained so that the array owns it; releaseHeld gives those references
        // back.
        for (Id item : a->items) item->retain();
        return autorelease(a);
      });
  defineMethod<unsigned long()>(arr, "count", [](Id self, Sel) {
    return static_cast<unsigned long>(as<ArrayObject>(self)->items.size());
  });
  defineMethod<Id(unsigned long)>(arr, "objectAtIndex:", [](Id self, Sel, unsigned long i) {
    // at() throws std::out_of_range for an index past the end.
    return as<ArrayObject>(self)->items.at(i);
  });
  defineMethod<bool(Id)>(arr, "containsObject:", [](Id self, Sel, Id o) {
    const auto& items = as<ArrayObject>(self)->items;
    const std::string* text = stringOf(o);
    for (Id item : items) {
      // Items match by identity or by equal text, so two distinct strings with the same text count
      // as contained.
      if (item == o) return true;
      const std::string* t = stringOf(item);
      if (text && t && *t == *text) return true;
    }
    return false;
  });
  defineMethod<void(Id)>(mut, "addObject:", [](Id self, Sel, Id o) {
    // The object is retained before it is stored, so the array holds its own reference.
    if (!o) throw std::logic_error("-[NSMutableArray addObject:] with nil");
    o->retain();
    as<ArrayObject>(self)->items.push_back(o);
  });
}

void defineDictionaries(Runtime& rt) {
  Class* ns = rt.getClass("NSObject");
  Class* dict = rt.defineClass("NSDictionary", ns);
  dict->setFactory([](Class* c) { return std::make_unique<DictionaryObject>(c); });
  Class* mut = rt.defineClass("NSMutableDictionary", dict);
  defineMethod<Id()>(dict->isa(), "dictionary", [](Id self, Sel) {
    return autorelease(runtime().createInstance(static_cast<Class*>(self)));
  });
  defineMethod<Id(Id)>(dict->isa(), "dictionaryWithContentsOfFile:", [](Id self, Sel, Id path) {
    const std::string* p = stringOf(path);
    if (!p) return Id(nullptr);
    // The parsed file becomes the backing as is; no objects are made until a key is asked for.
    auto parsed = sharedDictionaryAtPath(currentProcess().world().root(), *p);
    if (!parsed) return Id(nullptr);
    auto* d = as<DictionaryObject>(runtime().createInstance(static_cast<Class*>(self)));
    d->backing = std::move(parsed);
    return autorelease(d);
  });
  defineMethod<Id(Id)>(dict->isa(), "dictionaryWithDictionary:", [](Id self, Sel, Id other) {
    auto* d = as<DictionaryObject>(runtime().createInstance(static_cast<Class*>(self)));
    // A nil or non-dictionary argument gives an empty dictionary; setObject retains each value
    // copied in.
    if (auto* o = dynamic_cast<DictionaryObject*>(other))
      for (const std::string& k : o->keys()) d->setObject(k, o->objectForKey(k));
    return autorelease(d);
  });
  defineMethod<Id(Id)>(dict, "objectForKey:", [](Id self, Sel, Id key) {
    const std::string* k = stringOf(key);
    // A key that is not a string gives nil rather than throwing.
    return k ? as<DictionaryObject>(self)->objectForKey(*k) : nullptr;
  });
  defineMethod<unsigned long()>(dict, "count", [](Id self, Sel) {
    return static_cast<unsigned long>(as<DictionaryObject>(self)->count());
  });
  defineMethod<Id()>(dict, "allKeys", [](Id self, Sel) {
    auto* a = make<ArrayObject>("NSArray");
    for (const std::string& k : as<DictionaryObject>(self)->keys())
      a->items.push_back(newValue("NSString", PValue(k)));
    return autorelease(a);
  });
  defineMethod<Id()>(dict, "mutableCopy", [](Id self, Sel) {
    auto* d = make<DictionaryObject>("NSMutableDictionary");
    auto* src = as<DictionaryObject>(self);
    for (const std::string& k : src->keys()) d->setObject(k, src->objectForKey(k));
    // Owned, not autoreleased, as a copy answers. The values are shared with the source and
    // retained by setObject.
    return static_cast<Id>(d);
  });
  defineMethod<bool(Id, bool)>(
      dict, "writeToFile:atomically:", [](Id self, Sel, Id path, bool atomically) {
        const std::string* p = stringOf(path);
        auto value = toValue(self);
        // Contents that do not convert to a property-list dictionary fail the write with false.
        if (!p || !value || !value->dict()) return false;
        // The write shows in the trace as done by whoever asked for it.
        ContextScope sender(&currentProcess(), sendingImage());
        return writeToFile(*value->dict(), *p, atomically);
      });
  defineMethod<void(Id, Id)>(mut, "setObject:forKey:", [](Id self, Sel, Id value, Id key) {
    const std::string* k = stringOf(key);
    if (!value || !k) throw std::logic_error("-[NSMutableDictionary setObject:forKey:] with nil");
    as<DictionaryObject>(self)->setObject(*k, value);
  });
  defineMethod<void(Id)>(mut, "removeObjectForKey:", [](Id self, Sel, Id key) {
    // A key that is not a string is ignored rather than refused.
    if (const std::string* k = stringOf(key)) as<DictionaryObject>(self)->removeObject(*k);
  });
}

}  // namespace

Json ValueObject::describe() const { return toJson(value); }

Json ArrayObject::describe() const {
  Json j = Json::array();
  for (Id item : items) j.push_back(item ? item->describe() : Json(nullptr));
  return j;
}

Id DictionaryObject::objectForKey(const std::string& key) {
  // A key's object is made once and cached. Later asks give the same pointer, which the dictionary
  // owns and releaseHeld gives back.
  if (auto it = made_.find(key); it != made_.end()) return it->second;
  if (!backing) return nullptr;
  auto it = backing->find(key);
  if (it == backing->end()) return nullptr;
  // The dictionary owns the object it makes for a key.
  Id made = newObject(it->second);
  made_.emplace(key, made);
  return made;
}

void DictionaryObject::materialise() {
  if (!backing) return;
  // Objects already handed out are kept, so their pointers stay valid. With backing {a, b} and
  // only a asked for, a keeps its object, b gets a new one, and the parse is dropped.
  for (const auto& [k, v] : *backing)
    if (!made_.count(k)) made_.emplace(k, newObject(v));
  backing.reset();
}

void DictionaryObject::setObject(const std::string& key, Id value) {
  materialise();
  // Retaining before releasing the old value keeps an object alive when it is set again for its
  // own key.
  value->retain();
  Id& slot = made_[key];
  Id old = slot;
  slot = value;
  if (old) old->release();
}

void DictionaryObject::removeObject(const std::string& key) {
  // Materialising first lets a key that is still only in the parse be removed.
  materialise();
  auto it = made_.find(key);
  if (it == made_.end()) return;
  Id old = it->second;
  made_.erase(it);
  old->release();
}

void DictionaryObject::releaseHeld() {
  std::map<std::string, Id> held;
  // made_ is already empty while the releases run.
  held.swap(made_);
  for (auto& [k, v] : held) v->release();
}

void ArrayObject::releaseHeld() {
  std::vector<Id> held;
  held.swap(items);
  for (Id item : held)
    if (item) item->release();
}

// While backing exists it holds every key, because made_ only caches from it and any change
// materialises first; made_ may be smaller then.
size_t DictionaryObject::count() const { return backing ? backing->size() : made_.size(); }

std::vector<std::string> DictionaryObject::keys() const {
  std::vector<std::string> out;
  if (backing) {
    for (const auto& kv : *backing) out.push_back(kv.first);
  } else {
    for (const auto& kv : made_) out.push_back(kv.first);
  }
  return out;
}

Json DictionaryObject::describe() const {
  // toValue takes a non-const Id, and objectForKey may fill the cache.
  auto v = toValue(const_cast<DictionaryObject*>(this));
  return v ? toJson(*v) : Json(nullptr);
}

void installValueClasses(Process& process) {
  // Each class is defined under NSObject, which must already exist on this runtime.
  Runtime& rt = process.runtime();
  defineStrings(rt);
  defineNumbers(rt);
  defineArrays(rt);
  defineDictionaries(rt);
}

Id makeString(const std::string& text) { return makeValue("NSString", PValue(text)); }

namespace {

Id newDictionary(std::shared_ptr<const PDict> backing) {
  auto* d = make<DictionaryObject>("NSDictionary");
  d->backing = std::move(backing);
  return d;
}

Id newObject(const PValue& v) {
  // The dictionary gets its own shared copy of the parse, made into objects per key as asked.
  if (const PDict* d = v.dict()) return newDictionary(std::make_shared<const PDict>(*d));
  if (const PArray* a = v.array()) {
    auto* arr = make<ArrayObject>("NSArray");
    // Each item is an owned object that the array keeps without a further retain.
    for (const PValue& item : *a) arr->items.push_back(newObject(item));
    return arr;
  }
  if (v.isString()) return newValue("NSString", v);
  if (std::holds_alternative<PData>(v.storage())) return newValue("NSData", v);
  if (std::holds_alternative<PDate>(v.storage())) return newValue("NSDate", v);
  // Everything else, such as booleans and numbers, becomes NSNumber.
  return newValue("NSNumber", v);
}

}  // namespace

Id toObject(const PValue& v) { return autorelease(newObject(v)); }

// One element that does not convert fails the whole value. An array holding a nil or an object of
// another kind gives nullopt.
std::optional<PValue> toValue(Id o) {
  if (!o) return std::nullopt;
  if (const PValue* v = valueOf(o)) return *v;
  if (auto* a = dynamic_cast<ArrayObject*>(o)) {
    PArray out;
    for (Id item : a->items) {
      auto v = toValue(item);
      if (!v) return std::nullopt;
      out.push_back(std::move(*v));
    }
    return PValue(std::move(out));
  }
  if (auto* d = dynamic_cast<DictionaryObject*>(o)) {
    // Made from the file and never changed since (a change drops the parse): the parse is it.
    if (d->backing) return PValue(PDict(*d->backing));
    PDict out;
    for (const std::string& k : d->keys()) {
      auto v = toValue(d->objectForKey(k));
      if (!v) return std::nullopt;
      out.emplace(k, std::move(*v));
    }
    return PValue(std::move(out));
  }
  return std::nullopt;
}

const std::string* stringOf(Id o) {
  const PValue* v = valueOf(o);
  // Nil for nil, for an object that is not a value object, and for a value that is not a string.
  return v ? v->string() : nullptr;
}

}  // namespace host
