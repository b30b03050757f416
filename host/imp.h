// Method implementations: type-erased callables that remember their C++ signature, so that a call
// or a replacement with a different signature fails loudly instead of corrupting memory. The
// device's own methods are closures; a plug-in's are plain functions registered with `ios::imp`.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>

#include "host/sel.h"

namespace host {

using Object = ios::objc_object;
using Class = ios::objc_class;
using Id = ios::id;
struct ImageInstance;
struct CallOrigin;

// Raised when a call or a replacement does not match the method's C++ signature.
class SignatureMismatch : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A method's shape as the phone's calling convention sees it: how many named arguments it takes
// (one per ':' of its selector; on arm64 they travel in registers) and whether a nil-terminated
// list follows them (on the stack). `named` is -1 where the engine does not know it (a plug-in's
// plain function).
struct MethodShape {
  int named = -1;
  bool variadic = false;
};

class ImpBase {
 public:
  ImpBase(const std::type_info& signature, const ImageInstance* owner, bool traced,
          MethodShape shape = {})
      : signature_(signature), owner_(owner), traced_(traced), shape_(shape) {}
  virtual ~ImpBase() = default;
  // The method's signature without receiver and selector, as a function type: void(Id, long).
  const std::type_info& signature() const { return signature_; }
  // The image whose code this is; null for the platform's and the device's own methods.
  const ImageInstance* owner() const { return owner_; }
  // A plug-in's call of a traced implementation is written into the trace: the device marks
  // the methods whose calls have an effect (a press, a sleep), not its queries.
  bool traced() const { return traced_; }
  // The plain function behind a plug-in's implementation; null for the device's closures.
  virtual ios::IMP address() const { return nullptr; }
  const MethodShape& shape() const { return shape_; }

  // Calls with the arguments packed as std::tuple<A...> at `args`; stores the result at `result`
  // (null for void). The caller has checked the signature.
  virtual void invokePacked(Id self, Sel cmd, void* args, void* result) const = 0;
  // Writes a plug-in's call of this method into the trace, its arguments packed as above.
  virtual void recordPacked(const CallOrigin& origin, Id self, Sel cmd, void* args) const;

 private:
  const std::type_info& signature_;
  const ImageInstance* owner_;
  bool traced_;
  MethodShape shape_;
};

// Records a traced call; defined with the trace (trace_hook.h), declared here so that the
// implementations below can be instantiated without it.
template <class... A>
void recordPluginCallPacked(const CallOrigin& origin, Id self, Sel cmd, std::tuple<A...>& args);

template <class Sig>
class TypedImp;

// The shape of a method whose implementation takes A... after the receiver and selector; the
// list of a variadic method arrives as its last argument, an ios::VarArgs.
template <class... A>
constexpr MethodShape shapeOf() {
  constexpr int n = int(sizeof...(A));
  if constexpr (n > 0) {
    using Last = std::tuple_element_t<n - 1, std::tuple<A...>>;
    if constexpr (std::is_same_v<Last, ios::VarArgs>) return MethodShape{n - 1, true};
  }
  return MethodShape{n, false};
}

template <class R, class... A>
class TypedImp<R(A...)> final : public ImpBase {
 public:
  using Fn = std::function<R(Id, Sel, A...)>;
  // `signature` differs from R(A...) only for a variadic method: R(A..., ...) taking the list
  // as its last argument.
  TypedImp(Fn fn, const ImageInstance* owner, bool traced,
           const std::type_info* signature = nullptr)
      : ImpBase(signature ? *signature : typeid(R(A...)), owner, traced, shapeOf<A...>()),
        fn_(std::move(fn)) {}
  R call(Id self, Sel cmd, A... args) const { return fn_(self, cmd, args...); }

  void invokePacked(Id self, Sel cmd, void* args, void* result) const override {
    auto& packed = *static_cast<std::tuple<A...>*>(args);
    if constexpr (std::is_void_v<R>) {
      std::apply([&](A&... a) { fn_(self, cmd, a...); }, packed);
    } else {
      *static_cast<R*>(result) = std::apply([&](A&... a) { return fn_(self, cmd, a...); }, packed);
    }
  }
  void recordPacked(const CallOrigin& origin, Id self, Sel cmd, void* args) const override {
    recordPluginCallPacked(origin, self, cmd, *static_cast<std::tuple<A...>*>(args));
  }

 private:
  Fn fn_;
};

// A plug-in's implementation: a plain function and the invoker made for its signature.
class FnImp final : public ImpBase {
 public:
  FnImp(const std::type_info& signature, const ImageInstance* owner, ios::IMP fn,
        ios::detail::Invoker invoke)
      : ImpBase(signature, owner, false), fn_(fn), invoke_(invoke) {}
  ios::IMP address() const override { return fn_; }
  void invokePacked(Id self, Sel cmd, void* args, void* result) const override {
    invoke_(fn_, self, cmd, args, result);
  }

 private:
  ios::IMP fn_;
  ios::detail::Invoker invoke_;
};

using Imp = std::shared_ptr<const ImpBase>;

std::string demangle(const std::type_info& t);

// Refuses an implementation whose shape is not the one the selector gives a method: as many named
// arguments as the selector has colons. A variadic method's first list element is named
// (`otherButtonTitles:(id)first, ...`), so a declaration that moves it into the list is refused.
void checkShape(Sel sel, const ImpBase& imp, const char* className);
// The shape in words, for errors: "5 named arguments, then a nil-terminated list".
std::string describeShape(const MethodShape& shape);

}  // namespace host
