// How the arguments of a plug-in's call on a device object are written into the trace.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "host/object.h"
#include "host/plist.h"
#include "host/sel.h"
#include "host/trace.h"

namespace host {

struct ImageInstance;
class World;

Json toJson(const PValue& v);
Json toJson(const PDict& d);
// A 32-bit float as its shortest decimal text reads back (0.1f -> 0.1, not 0.10000000149...).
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

// Whether a record of a call of `cmd` would be read now; when not, none is built.
bool callRecorded(Sel cmd);

// A record of a host operation invoked by the running image, at the current time: made from the
// fields only for whoever reads it.
void recordOp(World& w, std::string_view op, std::span<const TraceField> args);
inline void recordOp(World& w, std::string_view op, TraceFields args) {
  recordOp(w, op, std::span<const TraceField>(args.begin(), args.size()));
}
// A device record ("device.<what>") at the current time, made likewise.
void recordDevice(World& w, std::string_view proc, std::string_view what,
                  std::span<const TraceField> args);

namespace detail {

// A call's record fields, on the caller's stack: self, the arguments, passedOn and caller.
struct CallFields {
  TraceField* items;
  size_t size = 0;
};
// Sets `key` to `value`: a key already there keeps its place and takes the new value.
void putCallField(CallFields& fields, std::string_view key, TraceValue value);
// Adds "passedOn": true and "caller": "device" or the calling image's name for a passed-on
// call, nothing more for the plug-in's direct call, and records it.
void recordCall(Sel cmd, CallFields& fields, CallOrigin origin);

// An argument's value as traceArg writes it; what has to be made for it (an object's
// description) is made into `made`, which outlives the record.
template <class T>
TraceValue callArgValue(const T& v, Json& made) {
  using D = std::decay_t<T>;
  if constexpr (std::is_convertible_v<D, const Object*>) {
    if (!v) return nullptr;
    made = static_cast<const Object*>(v)->describe();
    return made;
  } else if constexpr (std::is_same_v<D, Sel>) {
    return v ? TraceValue(selName(v)) : TraceValue(nullptr);
  } else if constexpr (std::is_same_v<D, bool>) {
    return v;
  } else if constexpr (std::is_same_v<D, float>) {
    return TraceFloat{v};
  } else if constexpr (std::is_integral_v<D>) {
    return v;
  } else if constexpr (std::is_floating_point_v<D>) {
    return double(v);
  } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, PValue>) {
    return v;
  } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
    return v ? TraceValue(v) : TraceValue(nullptr);
  } else if constexpr (std::is_pointer_v<D>) {
    return v ? TraceValue("pointer") : TraceValue(nullptr);
  } else {
    made = traceArg(v);
    return made;
  }
}

// The name of argument `i`: the selector's part, or "arg<i>" made into `other`.
inline std::string_view argName(const std::vector<std::string>& names, size_t i,
                                std::string& other) {
  if (i < names.size()) return names[i];
  other = "arg" + std::to_string(i);
  return other;
}

}  // namespace detail

template <class... A>
void recordPluginCall(CallOrigin origin, Id self, Sel cmd, const A&... args) {
  if (!callRecorded(cmd)) return;
  // Built on the stack, in its final order: a record is made at every traced call that is read,
  // and written straight from these fields unless someone keeps it.
  constexpr size_t kCount = sizeof...(A);
  const Json selfDescription = self->describe();
  [[maybe_unused]] std::array<Json, kCount> made;
  [[maybe_unused]] std::array<std::string, kCount> otherNames;
  TraceField items[kCount + 3];
  detail::CallFields fields{items};
  detail::putCallField(fields, "self", selfDescription);
  [[maybe_unused]] const auto& names = selectorArgNames(cmd);
  [[maybe_unused]] size_t i = 0;
  ((detail::putCallField(fields, detail::argName(names, i, otherNames[i]),
                         detail::callArgValue(args, made[i])),
    ++i),
   ...);
  detail::recordCall(cmd, fields, origin);
}

template <class... A>
void recordPluginCallPacked(const CallOrigin& origin, Id self, Sel cmd, std::tuple<A...>& args) {
  std::apply([&](A&... a) { recordPluginCall(origin, self, cmd, a...); }, args);
}

}  // namespace host
