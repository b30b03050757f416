// The object runtime as a plug-in sees it: the phone's C functions for classes, selectors,
// methods and instance variables, and typed messaging in place of casting objc_msgSend.
// Whatever backs this header (the simulator's engine, a real Objective-C runtime, the phone)
// checks the C++ signature of every send and every added or replaced method, so a call of the
// wrong shape fails loudly instead of corrupting memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <typeinfo>

namespace ios {

// Opaque to the plug-ins; the backend completes them (or maps them onto its own runtime).
struct objc_object;
struct objc_class;
struct objc_selector;
struct objc_ivar;

using id = objc_object*;
using Class = objc_class*;
using SEL = const objc_selector*;
using Ivar = objc_ivar*;
// A method implementation: a plain function `R f(id self, SEL _cmd, A... args)` cast to this
// type, as on the phone. Make one with `imp(f)` so that its signature is known.
using IMP = id (*)(id, SEL, ...);
using BOOL = bool;
inline constexpr BOOL YES = true;
inline constexpr BOOL NO = false;
inline constexpr std::nullptr_t nil = nullptr;

Class objc_getClass(const char* name);  // nil when no class has that name
Class object_getClass(id obj);          // an object's class; a class's metaclass
const char* class_getName(Class cls);
Class class_getSuperclass(Class cls);
BOOL class_isMetaClass(Class cls);
BOOL class_respondsToSelector(Class cls, SEL sel);
// Adds a method the class does not define itself; NO when it does.
BOOL class_addMethod(Class cls, SEL name, IMP imp, const char* types);
Ivar class_getInstanceVariable(Class cls, const char* name);
const char* ivar_getName(Ivar ivar);
const char* ivar_getTypeEncoding(Ivar ivar);
ptrdiff_t ivar_getOffset(Ivar ivar);
// A class made at run time: allocated (nil when the name is taken), given its methods and
// instance variables, then registered so that objc_getClass finds it.
Class objc_allocateClassPair(Class superclass, const char* name, size_t extraBytes);
// `size`/`alignment` as the phone takes them; `types` is the variable's type encoding.
BOOL class_addIvar(Class cls, const char* name, size_t size, uint8_t alignment, const char* types);
void objc_registerClassPair(Class cls);
SEL sel_registerName(const char* name);
const char* sel_getName(SEL sel);
// What compiled code calls to hold and let go of an object (ARC's entry points): the same as a
// retain or release message, without the send when the class keeps the root class's own.
id objc_retain(id obj);
void objc_release(id obj);
// Autorelease pools, as @autoreleasepool makes them: what is autoreleased after a push is
// released at the pop of that push (and of any push after it still open).
void* objc_autoreleasePoolPush();
void objc_autoreleasePoolPop(void* pool);
// An @autoreleasepool block as a scope: code that runs with no pool of the run loop around it (an
// image's initialisers) drains what it autoreleased.
class AutoreleasePoolScope {
 public:
  AutoreleasePoolScope() : pool_(objc_autoreleasePoolPush()) {}
  // Draining may crash a simulated process (a release of a freed object): that crash passes.
  ~AutoreleasePoolScope() noexcept(false) { objc_autoreleasePoolPop(pool_); }
  AutoreleasePoolScope(const AutoreleasePoolScope&) = delete;
  AutoreleasePoolScope& operator=(const AutoreleasePoolScope&) = delete;

 private:
  void* pool_;
};

// The nil-terminated tail of a variadic method (`otherButtonTitles:...`), as the method gets it:
// the objects before the nil, and how many there are.
struct VarArgs {
  const id* items = nullptr;
  size_t count = 0;
};

namespace detail {

// Calls a plain function registered as an implementation: unpacks the arguments, stores the
// result. One instantiation per signature, made by `imp`.
using Invoker = void (*)(IMP fn, id self, SEL cmd, void* args, void* result);

// The backend's side of typed messaging. `signature` is the method's C++ type without receiver
// and selector (`void(id, long)`); `args` points at a std::tuple of the arguments and `result`
// at storage of the result type (null for void).
void registerImp(IMP fn, const std::type_info& signature, Invoker invoke);
void send(id self, SEL cmd, const std::type_info& signature, void* args, void* result);
void callImp(IMP imp, id self, SEL cmd, const std::type_info& signature, void* args, void* result);
// The address of an instance variable, after checking that its type encoding is `encoding`.
void* ivarAddress(id obj, Ivar ivar, const char* encoding);

template <class R, class... A>
void invokeFn(IMP fn, id self, SEL cmd, void* args, void* result) {
  auto* f = reinterpret_cast<R (*)(id, SEL, A...)>(reinterpret_cast<void (*)()>(fn));
  auto& packed = *static_cast<std::tuple<A...>*>(args);
  if constexpr (std::is_void_v<R>) {
    std::apply([&](A&... a) { f(self, cmd, a...); }, packed);
  } else {
    *static_cast<R*>(result) = std::apply([&](A&... a) { return f(self, cmd, a...); }, packed);
  }
}

// The signature checked for a method with parameters A...: `R(A...)`, except that a method
// whose last parameter is the VarArgs tail is the variadic `R(B..., ...)` it receives from a
// send, so that an implementation, a send and a slot of one variadic method agree.
template <class R, class Fixed, class... Rest>
struct SignatureOf;
template <class R, class... Fixed>
struct SignatureOf<R, std::tuple<Fixed...>> {
  using type = R(Fixed...);
};
template <class R, class... Fixed>
struct SignatureOf<R, std::tuple<Fixed...>, VarArgs> {
  using type = R(Fixed..., ...);
};
template <class R, class... Fixed, class Next, class... Rest>
struct SignatureOf<R, std::tuple<Fixed...>, Next, Rest...>
    : SignatureOf<R, std::tuple<Fixed..., Next>, Rest...> {};

template <class R, class... A>
const std::type_info& signatureOf() {
  return typeid(typename SignatureOf<R, std::tuple<>, A...>::type);
}

// A class receives messages as an object does.
inline id asReceiver(id obj) { return obj; }
inline id asReceiver(Class cls) { return reinterpret_cast<id>(cls); }
inline id asReceiver(std::nullptr_t) { return nullptr; }

template <class R, class... A, class Call>
R packedCall(Call&& call, A... args) {
  std::tuple<A...> packed{args...};
  if constexpr (std::is_void_v<R>) {
    call(&packed, nullptr);
  } else {
    R result{};
    call(&packed, &result);
    return result;
  }
}

}  // namespace detail

// `imp(f)` is `(IMP)f` with the function's signature made known to the runtime.
template <class R, class... A>
IMP imp(R (*fn)(id, SEL, A...)) {
  // Through void(*)(): function pointers of different types convert only by way of it.
  IMP p = reinterpret_cast<IMP>(reinterpret_cast<void (*)()>(fn));
  detail::registerImp(p, detail::signatureOf<R, A...>(), &detail::invokeFn<R, A...>);
  return p;
}

template <class Sig>
struct Msg;

template <class R, class... A>
struct Msg<R(A...)> {
  static R send(id self, SEL cmd, A... args) {
    if (!self) return R();  // a message to nil does nothing and answers zero
    return detail::packedCall<R, A...>(
        [&](void* packed, void* result) {
          detail::send(self, cmd, detail::signatureOf<R, A...>(), packed, result);
        },
        args...);
  }
};

namespace detail {
[[noreturn]] void unterminatedVarArgs(SEL cmd);
}  // namespace detail

// `R(A..., ...)`: the fixed arguments, then objects ending with nil, as on the phone.
template <class R, class... A>
struct Msg<R(A..., ...)> {
  template <class... Rest>
  static R send(id self, SEL cmd, A... args, Rest... rest) {
    static_assert(sizeof...(Rest) >= 1, "a variadic list ends with nil");
    const id tail[] = {detail::asReceiver(rest)...};
    if (tail[sizeof...(Rest) - 1] != nullptr) detail::unterminatedVarArgs(cmd);
    if (!self) return R();
    return detail::packedCall<R, A..., VarArgs>(
        [&](void* packed, void* result) {
          detail::send(self, cmd, typeid(R(A..., ...)), packed, result);
        },
        args..., VarArgs{tail, sizeof...(Rest) - 1});
  }
};

// `msgSend<R(A...)>(receiver, sel, args...)` is `((R (*)(id, SEL, A...))objc_msgSend)(...)`.
template <class Sig, class Recv, class... Args>
auto msgSend(Recv self, SEL cmd, Args&&... args) {
  return Msg<Sig>::send(detail::asReceiver(self), cmd, std::forward<Args>(args)...);
}

// An implementation kept to be called later, typically the one a replacement took the place of:
// calling the slot passes the call on. An empty slot answers zero.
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
    return detail::packedCall<R, A...>(
        [&](void* packed, void* result) {
          detail::callImp(imp_, self, cmd, detail::signatureOf<R, A...>(), packed, result);
        },
        args...);
  }

 private:
  IMP imp_ = nullptr;
};

// `*(T*)((char*)obj + ivar_getOffset(ivar))`, with the variable's type encoding checked against
// T's (defined in ios/encoding.h).
template <class T>
T& ivarRef(id obj, Ivar ivar);

}  // namespace ios
