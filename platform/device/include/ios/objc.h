// The object runtime of the phone behind the contract's names (see platform/ios/objc.h): the
// runtime's functions are libobjc's own (C linkage), a send is objc_msgSend cast to the method's
// type, and imp() is the function's address. The phone keeps no signatures, so nothing here can
// refuse a send of the wrong shape: the simulator's checks are what stand in for that.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace ios {

struct objc_object;
struct objc_class;
struct objc_selector;
struct objc_ivar;

using id = objc_object*;
using Class = objc_class*;
using SEL = const objc_selector*;
using Ivar = objc_ivar*;
using IMP = id (*)(id, SEL, ...);
using BOOL = bool;  // arm64: the runtime's BOOL is bool, encoded 'B'
inline constexpr BOOL YES = true;
inline constexpr BOOL NO = false;
inline constexpr decltype(nullptr) nil = nullptr;

// libobjc.A.dylib. Declared inside the namespace with C linkage: the names bind to the
// library's own symbols while the plug-ins keep calling them as ios::...
extern "C" {
Class objc_getClass(const char* name);
Class object_getClass(id obj);
const char* class_getName(Class cls);
Class class_getSuperclass(Class cls);
BOOL class_isMetaClass(Class cls);
BOOL class_respondsToSelector(Class cls, SEL sel);
BOOL class_addMethod(Class cls, SEL name, IMP imp, const char* types);
Ivar class_getInstanceVariable(Class cls, const char* name);
const char* ivar_getName(Ivar ivar);
const char* ivar_getTypeEncoding(Ivar ivar);
ptrdiff_t ivar_getOffset(Ivar ivar);
Class objc_allocateClassPair(Class superclass, const char* name, size_t extraBytes);
BOOL class_addIvar(Class cls, const char* name, size_t size, uint8_t alignment, const char* types);
void objc_registerClassPair(Class cls);
SEL sel_registerName(const char* name);
const char* sel_getName(SEL sel);
id objc_retain(id obj);
void objc_release(id obj);
void* objc_autoreleasePoolPush(void);
void objc_autoreleasePoolPop(void* pool);
// Never called as declared: every send casts it to the type of the method it sends.
void objc_msgSend(void);
}

// @autoreleasepool as a scope. The plug-ins are built without exceptions, so the destructor is
// a plain one (the simulator's may pass on a simulated crash).
class AutoreleasePoolScope {
 public:
  AutoreleasePoolScope() : pool_(objc_autoreleasePoolPush()) {}
  ~AutoreleasePoolScope() { objc_autoreleasePoolPop(pool_); }
  AutoreleasePoolScope(const AutoreleasePoolScope&) = delete;
  AutoreleasePoolScope& operator=(const AutoreleasePoolScope&) = delete;

 private:
  void* pool_;
};

// The contract's name for a variadic method's tail. On the phone a method is never implemented
// with one (its callee would read the list with va_arg); the type exists so that the shared
// sources compile.
struct VarArgs {
  const id* items = nullptr;
  size_t count = 0;
};

namespace detail {
[[noreturn]] void checkFailed(const char* condition, const char* file, int line);

inline id asReceiver(id obj) { return obj; }
inline id asReceiver(Class cls) { return reinterpret_cast<id>(cls); }
inline id asReceiver(decltype(nullptr)) { return nullptr; }

// objc_msgSend as a function of type F: through void(*)(), the only way between function types.
template <class F>
inline F* msgSendAs() {
  return reinterpret_cast<F*>(reinterpret_cast<void (*)()>(&objc_msgSend));
}

template <class F>
inline F* impAs(IMP p) {
  return reinterpret_cast<F*>(reinterpret_cast<void (*)()>(p));
}
}  // namespace detail

template <class R, class... A>
inline IMP imp(R (*fn)(id, SEL, A...)) {
  return reinterpret_cast<IMP>(reinterpret_cast<void (*)()>(fn));
}

template <class Sig>
struct Msg;

template <class R, class... A>
struct Msg<R(A...)> {
  static inline R send(id self, SEL cmd, A... args) {
    // objc_msgSend zeroes the result registers for nil, but not a struct returned through
    // memory (x8): the contract's "nil answers zero" is kept here for every result type.
    if (!self) return R();
    return detail::msgSendAs<R(id, SEL, A...)>()(self, cmd, args...);
  }
};

// A variadic method: the named parameters, then objects ending with nil. arm64 passes the
// named ones in registers and the list on the stack, so the cast is to a variadic function type,
// exactly as the phone's compiler sends it.
template <class R, class... A>
struct Msg<R(A..., ...)> {
  template <class... Rest>
  static inline R send(id self, SEL cmd, A... args, Rest... rest) {
    static_assert(sizeof...(Rest) >= 1, "a variadic list ends with nil");
    const id tail[] = {detail::asReceiver(rest)...};
    if (tail[sizeof...(Rest) - 1] != nullptr)
      detail::checkFailed("variadic list not nil-terminated", __FILE__, __LINE__);
    if (!self) return R();
    return detail::msgSendAs<R(id, SEL, A..., ...)>()(self, cmd, args...,
                                                      detail::asReceiver(rest)...);
  }
};

template <class Sig, class Recv, class... Args>
inline auto msgSend(Recv self, SEL cmd, Args&&... args) {
  return Msg<Sig>::send(detail::asReceiver(self), cmd, static_cast<Args&&>(args)...);
}

// The implementation a replacement took the place of, called through the method's own type.
template <class Sig>
class MethodSlot;

template <class R, class... A>
class MethodSlot<R(A...)> {
 public:
  IMP* address() { return &imp_; }
  IMP get() const { return imp_; }
  explicit operator bool() const { return imp_ != nullptr; }
  R operator()(id self, SEL cmd, A... args) const {
    if (!imp_) return R();
    return detail::impAs<R(id, SEL, A...)>(imp_)(self, cmd, args...);
  }

 private:
  IMP imp_ = nullptr;
};

template <class T>
T& ivarRef(id obj, Ivar ivar);

}  // namespace ios
