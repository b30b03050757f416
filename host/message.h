// Message sending, typed. `send<R(A...)>(receiver, sel, args...)` is the C++ form of casting
// objc_msgSend to the method's type: a message to nothing does nothing and answers zero; a
// receiver that does not answer the selector, or a method of another signature, fails loudly.
#pragma once

#include <stdexcept>
#include <string>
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

namespace detail {

// Whose code made the call that runs now: null for the device's own code, else the plug-in image.
// A replaced method passes its call on through its slot; the slot's record names this caller, so
// that a press the device made and passed on reads apart from the plug-in's own press.
inline const ImageInstance*& callerOfRunningCall() {
  static const ImageInstance* caller = nullptr;
  return caller;
}

class CallerScope {
 public:
  explicit CallerScope(const ImageInstance* caller) : saved_(callerOfRunningCall()) {
    callerOfRunningCall() = caller;
  }
  ~CallerScope() { callerOfRunningCall() = saved_; }
  CallerScope(const CallerScope&) = delete;
  CallerScope& operator=(const CallerScope&) = delete;

 private:
  const ImageInstance* saved_;
};

}  // namespace detail

// Calls an implementation with the receiver and selector, switching the running image to the
// implementation's owner for the length of the call. An empty implementation answers zero.
// `passedOn` marks a call made through a replaced method's slot.
template <class R, class... A>
R callImp(const Imp& imp, bool passedOn, Id self, Sel cmd, A... args) {
  if (!imp) return R();
  if (imp->signature() != typeid(R(A...))) throwMismatch(*imp, typeid(R(A...)), cmd);
  const auto& typed = static_cast<const TypedImp<R(A...)>&>(*imp);
  ExecContext& ctx = currentContext();
  if (ctx.image && imp->traced()) {
    // Passed on: the call came from whoever called the replacement that runs now.
    const CallOrigin origin =
        passedOn ? CallOrigin{true, detail::callerOfRunningCall()} : CallOrigin{};
    recordPluginCall(origin, self, cmd, args...);
  }
  detail::CallerScope caller(ctx.image);
  ContextScope scope(ctx.process, imp->owner());
  return typed.call(self, cmd, args...);
}

template <class Sig>
struct Sender;

template <class R, class... A>
struct Sender<R(A...)> {
  static R send(Id self, Sel cmd, A... args) {
    if (!self) return R();
    const Method* m = self->isa()->lookup(cmd);
    if (!m) {
      const Class* c = self->isa();
      throw UnrecognizedSelector(std::string(c->isMetaclass() ? "+[" : "-[") +
                                 c->instanceClass()->name() + " " + cmd.name() + "]");
    }
    return callImp<R, A...>(m->imp, false, self, cmd, args...);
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
