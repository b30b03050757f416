// Method lookup for a class as receiver. On the phone the root metaclass stands on the root
// class, so every class also answers the root's instance methods (`[cls respondsToSelector:]`,
// `[cls retain]`). The GNU runtime puts its own class Object there instead; this lookup follows
// the phone's chain: the metaclasses up to the root's, then the root class.
#include "bridge.h"

namespace ios::gnu {

bool isOwnMethod(::Class cls, ::SEL sel, ::Method method) {
  if (!method || ::class_getInstanceMethod(cls, sel) != method) return false;
  ::Class super = ::class_getSuperclass(cls);
  return !super || ::class_getInstanceMethod(super, sel) != method;
}

::Method findMethod(::Class cls, ::SEL sel) {
  if (!cls || !sel) return nullptr;
  if (!::class_isMetaClass(cls)) return ::class_getInstanceMethod(cls, sel);
  ::Class rootMeta = cls;
  for (::Class c = cls; c && ::class_isMetaClass(c); c = ::class_getSuperclass(c)) rootMeta = c;
  ::Method method = ::class_getInstanceMethod(cls, sel);
  // Found above the root metaclass: in the runtime's Object, which the phone does not have.
  ::Class aboveRoot = ::class_getSuperclass(rootMeta);
  if (method && aboveRoot && ::class_getInstanceMethod(aboveRoot, sel) == method) method = nullptr;
  if (method) return method;
  ::Class root = ::objc_lookUpClass(::class_getName(rootMeta));
  return root ? ::class_getInstanceMethod(root, sel) : nullptr;
}

}  // namespace ios::gnu
