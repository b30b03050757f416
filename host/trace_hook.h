// How the arguments of a plug-in's call on a device object are written into the trace.
#pragma once

#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "host/object.h"
#include "host/plist.h"
#include "host/sel.h"
#include "host/trace.h"

namespace host {

struct ImageInstance;

Json toJson(const PValue& v);
// A 32-bit float as its shortest decimal text reads back (0.1f -> 0.1, not 0.10000000149...).
double floatAsDouble(float f);
Json floatJson(float f);

template <class T>
Json traceArg(const T& v) {
  using D = std::decay_t<T>;
  if constexpr (std::is_convertible_v<D, const Object*>) {
    return v ? static_cast<const Object*>(v)->describe() : Json(nullptr);
  } else if constexpr (std::is_same_v<D, Sel>) {
    return v ? Json(selName(v)) : Json(nullptr);
  } else if constexpr (std::is_same_v<D, bool>) {
    return v;
  } else if constexpr (std::is_same_v<D, float>) {
    return floatJson(v);
  } else if constexpr (std::is_integral_v<D> || std::is_floating_point_v<D>) {
    return v;
  } else if constexpr (std::is_same_v<D, std::string>) {
    return v;
  } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
    return v ? Json(v) : Json(nullptr);
  } else if constexpr (std::is_same_v<D, PValue>) {
    return toJson(v);
  } else if constexpr (std::is_same_v<D, ios::VarArgs>) {
    Json list = Json::array();
    for (size_t i = 0; i < v.count; ++i)
      list.push_back(v.items[i] ? v.items[i]->describe() : Json(nullptr));
    return list;
  } else if constexpr (std::is_pointer_v<D>) {
    return v ? Json("pointer") : Json(nullptr);
  } else {
    return toTraceJson(v);  // found by argument-dependent look-up
  }
}

// The argument names of a selector: its parts, "a:b:" -> {"a", "b"}.
const std::vector<std::string>& selectorArgNames(Sel sel);

// Where a plug-in's call of a traced method came from. A call made through a replaced method's
// slot is passed on: `caller` is the image whose code called the replaced method (null when the
// device's own code did, as for a physical button press).
struct CallOrigin {
  bool passedOn = false;
  const ImageInstance* caller = nullptr;
};

// The start of a call's record: "self", the receiver's description, first.
Json callRecordArgs(Id self, size_t argCount);
// Records the call with `args` (self and the arguments), then "passedOn": true and "caller":
// "device" or the calling image's name for a passed-on call; nothing more for the plug-in's
// direct call.
void recordCall(Sel cmd, Json args, CallOrigin origin);

// Whether a record of a call of `cmd` would be read now; when not, none is built.
bool callRecorded(Sel cmd);

template <class... A>
void recordPluginCall(CallOrigin origin, Id self, Sel cmd, const A&... args) {
  if (!callRecorded(cmd)) return;
  // Built in place, in its final order: a record is made at every traced call that is read.
  Json a = callRecordArgs(self, sizeof...(A));
  const auto& names = selectorArgNames(cmd);
  size_t i = 0;
  ((a[i < names.size() ? names[i] : "arg" + std::to_string(i)] = traceArg(args), ++i), ...);
  recordCall(cmd, std::move(a), origin);
}

template <class... A>
void recordPluginCallPacked(const CallOrigin& origin, Id self, Sel cmd, std::tuple<A...>& args) {
  std::apply([&](A&... a) { recordPluginCall(origin, self, cmd, a...); }, args);
}

}  // namespace host
