// Method replacement as the code-injection framework does it, on the GNU runtime: the class's
// own method gets the new implementation; an inherited one gets an override in the class, so
// that the superclass and its other subclasses keep theirs.
#include <ios/substrate.h>

#include <mutex>

#include "bridge.h"
#include "errors.h"
#include "registry.h"

namespace ios {
namespace {

std::mutex& hookMutex() {
  static std::mutex m;
  return m;
}

const std::type_info& knownSignature(IMP fn, const std::string& what) {
  const gnu::RegisteredImp known = gnu::findImp(fn);
  if (!known.signature)
    throw gnu::SignatureMismatch(what +
                                 " was not made with imp(), so its signature cannot be "
                                 "checked");
  return *known.signature;
}

}  // namespace

void MSHookMessageEx(Class cls, SEL sel, IMP replacement, IMP* result) {
  // A class the running system lacks: nothing is replaced and the slot stays as it was.
  if (!cls || !sel || !replacement) return;
  ::Class c = gnu::toGnu(cls);
  ::SEL s = gnu::toGnu(sel);
  const std::string name = gnu::methodName(c, s);
  const std::type_info& wanted = knownSignature(replacement, "the replacement of " + name);

  std::lock_guard lock(hookMutex());
  ::Method method = ::class_getInstanceMethod(c, s);
  if (!method) {
    // No method to replace: the replacement is added, and nothing is handed back. Its type
    // encoding cannot be derived from a C++ signature, so it is written as no arguments.
    ::class_addMethod(c, s, gnu::toGnu(replacement), "v@:");
    if (result) *result = nil;
    return;
  }
  IMP previous = gnu::fromGnu(::method_getImplementation(method));
  const std::type_info& existing = knownSignature(previous, "the implementation of " + name);
  if (existing != wanted)
    throw gnu::SignatureMismatch("replacement of " + name + " is " + gnu::typeName(wanted) +
                                 ", the method is " + gnu::typeName(existing));

  ::Class super = ::class_getSuperclass(c);
  const bool inherited = super && ::class_getInstanceMethod(super, s) == method;
  if (inherited)
    ::class_addMethod(c, s, gnu::toGnu(replacement), ::method_getTypeEncoding(method));
  else
    ::method_setImplementation(method, gnu::toGnu(replacement));
  if (result) *result = previous;
}

}  // namespace ios
