#include "registry.h"

#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "bridge.h"
#include "errors.h"

namespace ios::gnu {
namespace {

struct Registry {
  std::shared_mutex mutex;
  std::unordered_map<IMP, RegisteredImp> imps;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

RegisteredImp findImp(IMP fn) {
  Registry& r = registry();
  std::shared_lock lock(r.mutex);
  auto it = r.imps.find(fn);
  return it == r.imps.end() ? RegisteredImp{} : it->second;
}

}  // namespace ios::gnu

namespace ios::detail {

void registerImp(IMP fn, const std::type_info& signature, Invoker invoke) {
  gnu::Registry& r = gnu::registry();
  std::unique_lock lock(r.mutex);
  auto [it, added] = r.imps.try_emplace(fn, gnu::RegisteredImp{&signature, invoke});
  // One function has one type; a second signature means the address was cast, and a call
  // through either signature could not be trusted.
  if (!added && *it->second.signature != signature)
    throw gnu::SignatureMismatch("one implementation registered as " +
                                 gnu::typeName(*it->second.signature) + " and as " +
                                 gnu::typeName(signature));
}

}  // namespace ios::detail
