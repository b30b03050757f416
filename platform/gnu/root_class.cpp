// The root class NSObject, which the GNU runtime does not have: made with the contract's own
// functions the first time a class is looked up or made, so that every class a plug-in or a
// test builds has the phone's root beneath it.
#include <ios/encoding.h>

#include <bit>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "bridge.h"

namespace ios::gnu {
namespace {

// Retain counts beyond the one an object is born with, kept beside the objects so that the root
// class has no instance variable but `isa`, as on the phone.
struct ExtraRetains {
  std::mutex mutex;
  std::unordered_map<id, size_t> counts;
};

ExtraRetains& extraRetains() {
  static ExtraRetains r;
  return r;
}

id alloc(id self, SEL) {
  return fromGnu(::class_createInstance(reinterpret_cast<::Class>(self), 0));
}

id newObject(id self, SEL) {
  return msgSend<id()>(msgSend<id()>(self, sel_registerName("alloc")), sel_registerName("init"));
}

id init(id self, SEL) { return self; }

Class classOfInstance(id self, SEL) { return object_getClass(self); }

Class classOfClass(id self, SEL) { return reinterpret_cast<Class>(self); }

bool respondsToSelector(id self, SEL, SEL sel) {
  return class_respondsToSelector(object_getClass(self), sel);
}

bool isKindOfClass(id self, SEL, Class cls) {
  for (Class c = object_getClass(self); c; c = class_getSuperclass(c))
    if (c == cls) return true;
  return false;
}

// Retaining or releasing a class does nothing: it lives as long as the program.
id retainClass(id self, SEL) { return self; }
void releaseClass(id, SEL) {}

id retain(id self, SEL) {
  ExtraRetains& r = extraRetains();
  std::lock_guard lock(r.mutex);
  ++r.counts[self];
  return self;
}

void release(id self, SEL) {
  {
    ExtraRetains& r = extraRetains();
    std::lock_guard lock(r.mutex);
    auto it = r.counts.find(self);
    if (it != r.counts.end()) {
      if (--it->second == 0) r.counts.erase(it);
      return;
    }
  }
  msgSend<void()>(self, sel_registerName("dealloc"));
}

size_t retainCount(id self, SEL) {
  ExtraRetains& r = extraRetains();
  std::lock_guard lock(r.mutex);
  auto it = r.counts.find(self);
  return 1 + (it == r.counts.end() ? 0 : it->second);
}

void dealloc(id self, SEL) { ::object_dispose(toGnu(self)); }

id autorelease(id self, SEL) { return autoreleaseInPool(self); }
id autoreleaseClass(id self, SEL) { return self; }

template <class R, class... A>
void addMethod(Class cls, const char* name, R (*fn)(id, SEL, A...)) {
  class_addMethod(cls, sel_registerName(name), imp(fn), methodTypeEncoding<R(A...)>());
}

void makeRootClass() {
  // The runtime's own allocation: the contract's would wait for this very function to finish.
  Class root = fromGnu(::objc_allocateClassPair(nullptr, "NSObject", 0));
  if (!root) return;  // a program linked with an Objective-C root class of its own
  Class meta = object_getClass(reinterpret_cast<id>(root));
  // The runtime writes an object's class into its first word; the root declares that word.
  class_addIvar(root, "isa", sizeof(Class), std::countr_zero(alignof(Class)),
                typeEncoding<Class>());
  addMethod(meta, "alloc", &alloc);
  addMethod(meta, "new", &newObject);
  addMethod(meta, "class", &classOfClass);
  // A class answers the root's instance methods too, but is never freed.
  addMethod(meta, "retain", &retainClass);
  addMethod(meta, "release", &releaseClass);
  addMethod(meta, "autorelease", &autoreleaseClass);
  addMethod(root, "init", &init);
  addMethod(root, "class", &classOfInstance);
  addMethod(root, "respondsToSelector:", &respondsToSelector);
  addMethod(root, "isKindOfClass:", &isKindOfClass);
  addMethod(root, "retain", &retain);
  addMethod(root, "release", &release);
  addMethod(root, "retainCount", &retainCount);
  addMethod(root, "autorelease", &autorelease);
  addMethod(root, "dealloc", &dealloc);
  objc_registerClassPair(root);
}

}  // namespace

namespace {
// This thread's open pools, innermost last.
thread_local std::vector<std::vector<id>> pools;
}  // namespace

id autoreleaseInPool(id obj) {
  // With no pool open the object is never released: it leaks, as on the phone.
  if (!pools.empty()) pools.back().push_back(obj);
  return obj;
}

void* pushPool() {
  pools.emplace_back();
  return reinterpret_cast<void*>(pools.size());
}

void popPool(void* token) {
  const auto depth = reinterpret_cast<uintptr_t>(token);
  while (depth > 0 && pools.size() >= depth) {
    // A release may autorelease more: it goes in the pool being drained.
    while (!pools.back().empty()) {
      std::vector<id> items;
      items.swap(pools.back());
      for (id obj : items) msgSend<void()>(obj, sel_registerName("release"));
    }
    pools.pop_back();
  }
}

void ensureRootClass() {
  static std::once_flag once;
  std::call_once(once, makeRootClass);
}

}  // namespace ios::gnu
