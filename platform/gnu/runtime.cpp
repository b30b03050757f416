// The contract's runtime C functions, each mapped onto the GNU runtime's function of the same
// name, with the differences between the two runtimes settled here.
#include <ios/encoding.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "bridge.h"
#include "errors.h"

namespace ios::gnu {
namespace {

// The GNU runtime lets two pairs under construction share a name and fails only when the second
// is registered; the phone refuses the second allocation, so the names are kept here.
struct PendingNames {
  std::mutex mutex;
  std::set<std::string> names;
};

PendingNames& pendingNames() {
  static PendingNames p;
  return p;
}

}  // namespace
}  // namespace ios::gnu

namespace ios {

Class objc_getClass(const char* name) {
  if (!name) return nil;
  gnu::ensureRootClass();
  return gnu::fromGnu(::objc_getClass(name));
}

Class object_getClass(id obj) { return gnu::fromGnu(::object_getClass(gnu::toGnu(obj))); }

const char* class_getName(Class cls) { return cls ? ::class_getName(gnu::toGnu(cls)) : "nil"; }

Class class_getSuperclass(Class cls) {
  ::Class c = gnu::toGnu(cls);
  if (!c) return nil;
  ::Class super = ::class_getSuperclass(c);
  // The GNU runtime names its own class Object as every root metaclass's superclass (its dispatch
  // goes on to the root class all the same); on the phone it is the root class itself.
  if (::class_isMetaClass(c)) {
    ::Class instanceClass = ::objc_getClass(::class_getName(c));
    if (instanceClass && !::class_getSuperclass(instanceClass)) return gnu::fromGnu(instanceClass);
  }
  return gnu::fromGnu(super);
}

BOOL class_isMetaClass(Class cls) { return cls && ::class_isMetaClass(gnu::toGnu(cls)); }

BOOL class_respondsToSelector(Class cls, SEL sel) {
  return cls && sel && ::class_respondsToSelector(gnu::toGnu(cls), gnu::toGnu(sel));
}

BOOL class_addMethod(Class cls, SEL name, IMP imp, const char* types) {
  if (!cls || !name || !imp || !types) return NO;
  return ::class_addMethod(gnu::toGnu(cls), gnu::toGnu(name), gnu::toGnu(imp), types);
}

Ivar class_getInstanceVariable(Class cls, const char* name) {
  if (!cls || !name) return nil;
  return gnu::fromGnu(::class_getInstanceVariable(gnu::toGnu(cls), name));
}

const char* ivar_getName(Ivar ivar) { return ivar ? ::ivar_getName(gnu::toGnu(ivar)) : nullptr; }

const char* ivar_getTypeEncoding(Ivar ivar) {
  return ivar ? ::ivar_getTypeEncoding(gnu::toGnu(ivar)) : nullptr;
}

ptrdiff_t ivar_getOffset(Ivar ivar) { return ivar ? ::ivar_getOffset(gnu::toGnu(ivar)) : 0; }

Class objc_allocateClassPair(Class superclass, const char* name, size_t extraBytes) {
  if (!name) return nil;
  gnu::ensureRootClass();
  gnu::PendingNames& pending = gnu::pendingNames();
  std::lock_guard lock(pending.mutex);
  if (pending.names.count(name)) return nil;
  ::Class cls = ::objc_allocateClassPair(gnu::toGnu(superclass), name, extraBytes);
  if (cls) pending.names.insert(name);
  return gnu::fromGnu(cls);
}

BOOL class_addIvar(Class cls, const char* name, size_t size, uint8_t alignment, const char* types) {
  if (!cls || !name || !types) return NO;
  return ::class_addIvar(gnu::toGnu(cls), name, size, alignment, types);
}

void objc_registerClassPair(Class cls) {
  if (!cls) return;
  gnu::PendingNames& pending = gnu::pendingNames();
  std::lock_guard lock(pending.mutex);
  ::Class c = gnu::toGnu(cls);
  ::objc_registerClassPair(c);
  // A pair the runtime would not register (its superclass still being made) keeps its name.
  if (::objc_lookUpClass(::class_getName(c)) == c) pending.names.erase(::class_getName(c));
}

SEL sel_registerName(const char* name) {
  return name ? gnu::fromGnu(::sel_registerName(name)) : nil;
}

const char* sel_getName(SEL sel) { return ::sel_getName(gnu::toGnu(sel)); }

id objc_retain(id obj) { return obj ? msgSend<id()>(obj, sel_registerName("retain")) : nil; }
void objc_release(id obj) {
  if (obj) msgSend<void()>(obj, sel_registerName("release"));
}

void* objc_autoreleasePoolPush() { return gnu::pushPool(); }
void objc_autoreleasePoolPop(void* pool) { gnu::popPool(pool); }

namespace detail {

void* ivarAddress(id obj, Ivar ivar, const char* encoding) {
  if (!obj || !ivar) throw gnu::IvarMismatch("an instance variable of nothing");
  ::Class cls = ::object_getClass(gnu::toGnu(obj));
  const char* name = ::ivar_getName(gnu::toGnu(ivar));
  // An Ivar of another class would address memory the object does not have.
  if (::class_getInstanceVariable(cls, name) != gnu::toGnu(ivar))
    throw gnu::IvarMismatch(std::string(::class_getName(cls)) + " has no instance variable " +
                            name + " of that class");
  const char* own = ::ivar_getTypeEncoding(gnu::toGnu(ivar));
  if (!ios::ivarReadsAs(own, encoding))
    throw gnu::IvarMismatch(std::string("instance variable ") + name + " of " +
                            ::class_getName(cls) + " is '" + own + "', read as '" + encoding + "'");
  return reinterpret_cast<char*>(obj) + ::ivar_getOffset(gnu::toGnu(ivar));
}

}  // namespace detail
}  // namespace ios
