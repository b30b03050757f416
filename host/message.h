// Message sending, typed. `send<R(A...)>(receiver, sel, args...)` is the C++ form of casting
// objc_msgSend to the method's type: a message to nothing does nothing and answers zero; a
// receiver that does not answer the selector, or a method of another signature, fails loudly.
#pragma once

#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>

#include "host/context.h"
#include "host/object.h"
#include "host/runtime.h"
#include "host/trace_hook.h"

namespace host {

class UnrecognizedSelector : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

[[noreturn]] void throwMismatch(const ImpBase& imp, const std::type_info& wanted, Sel sel);

// Calls an implementation with the receiver, the selector and the arguments packed as
// std::tuple<A...>, after checking that it has `signature`; switches the running image to the
// implementation's owner for the length of the call and writes a plug-in's call of a traced
// method into the trace. `passedOn` marks a call made through a replaced method's slot.
void invokeImp(const ImpBase& imp, bool passedOn, Id self, Sel cmd, const std::type_info& signature,
               void* args, void* result);

// The typed form of invokeImp; an empty implementation answers zero.
template <class R, class... A>
R callImp(const Imp& imp, bool passedOn, Id self, Sel cmd, A... args) {
  if (!imp) return R();
  return ios::detail::packedCall<R, A...>(
      [&](void* packed, void* result) {
        invokeImp(*imp, passedOn, self, cmd, typeid(R(A...)), packed, result);
      },
      args...);
}

// The method `self` answers `cmd` with; throws UnrecognizedSelector when it answers none.
const Method& methodFor(Id self, Sel cmd);

template <class Sig>
struct Sender;

template <class R, class... A>
struct Sender<R(A...)> {
  static R send(Id self, Sel cmd, A... args) {
    if (!self) return R();
    return callImp<R, A...>(methodFor(self, cmd).imp, false, self, cmd, args...);
  }
};

template <class Sig, class... Args>
auto send(Id self, Sel cmd, Args&&... args) {
  return Sender<Sig>::send(self, cmd, std::forward<Args>(args)...);
}

// An implementation owned by the running image (or by the platform when none runs).
// `fn` takes the receiver, the selector and the method's arguments.
template <class Sig, class F>
Imp makeImp(F&& fn) {
  return std::make_shared<TypedImp<Sig>>(std::forward<F>(fn), currentContext().image, false);
}

// A method of the platform or the device itself; `traced` when a plug-in's call of it is an
// effect worth a trace record.
template <class Sig, class F>
Imp deviceImp(F&& fn, bool traced) {
  return std::make_shared<TypedImp<Sig>>(std::forward<F>(fn), nullptr, traced);
}

// Defines an instance method (or, on a metaclass, a class method) of the platform or device.
template <class Sig, class F>
void defineMethod(Class* cls, std::string_view name, F&& fn, bool traced = false) {
  cls->setOwnMethod(sel(name), deviceImp<Sig>(std::forward<F>(fn), traced), std::string());
}

// A method whose last argument is a nil-terminated list, `Sig` as the phone declares it:
// `Id(Id, ...)`. `fn` takes the fixed arguments and then the list as ios::VarArgs.
template <class Sig>
struct VariadicSig;
template <class R, class... A>
struct VariadicSig<R(A..., ...)> {
  using Fixed = R(A..., ios::VarArgs);
};
template <class Sig, class F>
void defineVariadicMethod(Class* cls, std::string_view name, F&& fn) {
  using Fixed = typename VariadicSig<Sig>::Fixed;
  cls->setOwnMethod(
      sel(name),
      std::make_shared<TypedImp<Fixed>>(std::forward<F>(fn), nullptr, false, &typeid(Sig)),
      std::string());
}

// The slot in which a replaced method's previous implementation is kept; calling it passes the
// call on with the same receiver, selector and arguments.
template <class Sig>
class Slot;

template <class R, class... A>
class Slot<R(A...)> {
 public:
  Imp* address() { return &prev_; }
  const Imp& imp() const { return prev_; }
  R operator()(Id self, Sel cmd, A... args) const {
    return callImp<R, A...>(prev_, true, self, cmd, args...);
  }

 private:
  Imp prev_;
};

// Hooks a method with a typed replacement and its typed slot.
template <class Sig, class F>
void hookMessage(Class* cls, Sel sel, F&& fn, Slot<Sig>& slot) {
  MSHookMessageEx(cls, sel, makeImp<Sig>(std::forward<F>(fn)), slot.address());
}

}  // namespace host
