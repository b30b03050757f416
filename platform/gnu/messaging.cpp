// Typed messaging on the GNU runtime: the runtime finds the implementation, the registry
// says whether the call's C++ signature is the implementation's, and the registered invoker
// makes the call with the real parameter types.
#include "bridge.h"
#include "errors.h"
#include "registry.h"

namespace ios::detail {

void callImp(IMP imp, id self, SEL cmd, const std::type_info& signature, void* args, void* result) {
  ::Class cls = self ? ::object_getClass(gnu::toGnu(self)) : nullptr;
  const gnu::RegisteredImp known = gnu::findImp(imp);
  if (!known.signature)
    throw gnu::SignatureMismatch(gnu::methodName(cls, gnu::toGnu(cmd)) +
                                 ": its implementation was not made with imp(), so a call "
                                 "cannot be checked");
  if (*known.signature != signature)
    throw gnu::SignatureMismatch(gnu::methodName(cls, gnu::toGnu(cmd)) + " is " +
                                 gnu::typeName(*known.signature) + ", called as " +
                                 gnu::typeName(signature));
  known.invoke(imp, self, cmd, args, result);
}

void send(id self, SEL cmd, const std::type_info& signature, void* args, void* result) {
  if (!self) return;  // the result storage already holds zero
  ::Class cls = ::object_getClass(gnu::toGnu(self));
  // objc_msg_lookup answers a forwarding function for a selector the class lacks; the check
  // comes first so that such a send fails by name instead.
  if (!::class_respondsToSelector(cls, gnu::toGnu(cmd)))
    throw gnu::UnrecognizedSelector(gnu::methodName(cls, gnu::toGnu(cmd)) +
                                    ": unrecognized selector");
  IMP imp = gnu::fromGnu(::objc_msg_lookup(gnu::toGnu(self), gnu::toGnu(cmd)));
  callImp(imp, self, cmd, signature, args, result);
}

void unterminatedVarArgs(SEL cmd) {
  throw gnu::UnterminatedVarArgs(std::string(::sel_getName(gnu::toGnu(cmd))) +
                                 ": a variadic list must end with nil");
}

}  // namespace ios::detail
