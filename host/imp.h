// Method implementations: type-erased callables that remember their C++ signature, so that a call
// or a replacement with a different signature fails loudly instead of corrupting memory.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "host/sel.h"

namespace host {

class Object;
using Id = Object*;
struct ImageInstance;

// Raised when a call or a replacement does not match the method's C++ signature.
class SignatureMismatch : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class ImpBase {
 public:
  ImpBase(const std::type_info& signature, const ImageInstance* owner, bool traced)
      : signature_(signature), owner_(owner), traced_(traced) {}
  virtual ~ImpBase() = default;
  // The method's signature without receiver and selector, as a function type: void(Id, int64_t).
  const std::type_info& signature() const { return signature_; }
  // The image whose code this is; null for the platform's and the device's own methods.
  const ImageInstance* owner() const { return owner_; }
  // A plug-in's call of a traced implementation is written into the trace: the device marks
  // the methods whose calls have an effect (a press, a sleep), not its queries.
  bool traced() const { return traced_; }

 private:
  const std::type_info& signature_;
  const ImageInstance* owner_;
  bool traced_;
};

template <class Sig>
class TypedImp;

template <class R, class... A>
class TypedImp<R(A...)> final : public ImpBase {
 public:
  using Fn = std::function<R(Id, Sel, A...)>;
  TypedImp(Fn fn, const ImageInstance* owner, bool traced)
      : ImpBase(typeid(R(A...)), owner, traced), fn_(std::move(fn)) {}
  R call(Id self, Sel cmd, A... args) const { return fn_(self, cmd, args...); }

 private:
  Fn fn_;
};

using Imp = std::shared_ptr<const ImpBase>;

std::string demangle(const std::type_info& t);

}  // namespace host
