/*
 * Turns property-list values into trace JSON and builds trace records for host operations, device
 * events and plug-in calls. recordOp and recordDevice first ask the world's Trace whether anyone
 * would read the op. Only then do they hand it a TraceRecordView over the caller's fields, so the
 * fields become JSON only where a sink or keep rule needs them. The detail functions finish a
 * plug-in call's stack-held fields, adding passedOn and caller for a passed-on call, and pass them
 * to recordOp. selectorArgNames parses each selector once into a function-local cache that is
 * never emptied.
 */
#include "host/trace_hook.h"

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "host/context.h"
#include "host/image.h"
#include "host/process.h"
#include "host/world.h"

namespace host {

Json floatJson(float f) { return Json(floatAsDouble(f)); }

// Data shows only its byte count and a date only its seconds, so a trace never carries raw bytes.
// Arrays and dictionaries recurse, and every other alternative goes through Json's own
// constructor.
Json toJson(const PValue& v) {
  return std::visit(
      [](const auto& x) -> Json {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, PFloat>) {
          return floatJson(x.value);
        } else if constexpr (std::is_same_v<T, PData>) {
          return Json{{"data", x.bytes.size()}};
        } else if constexpr (std::is_same_v<T, PDate>) {
          return Json{{"date", x.secondsSince2001}};
        } else if constexpr (std::is_same_v<T, std::shared_ptr<const PArray>>) {
          Json a = Json::array();
          for (const auto& item : *x) a.push_back(toJson(item));
          return a;
        } else if constexpr (std::is_same_v<T, std::shared_ptr<const PDict>>) {
          return toJson(*x);
        } else {
          return Json(x);
        }
      },
      v.storage());
}

Json toJson(const PDict& d) {
  Json out = Json::object();
  for (const auto& [k, item] : d) out[k] = toJson(item);
  return out;
}

// Text after the last colon is dropped: "a:b" gives {"a"}, and a selector with no colon gives an
// empty list. The reference returned stays valid because unordered_map elements keep their address
// across rehashing.
const std::vector<std::string>& selectorArgNames(Sel sel) {
  static std::unordered_map<uint32_t, std::vector<std::string>> cache;
  auto it = cache.find(selIndex(sel));
  if (it != cache.end()) return it->second;
  std::vector<std::string> names;
  std::string part;
  for (char c : selName(sel)) {
    if (c == ':') {
      names.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  return cache.emplace(selIndex(sel), std::move(names)).first->second;
}

// wantsAny is checked first, so selName is not looked up when nothing reads any record.
bool callRecorded(Sel cmd) {
  const Trace& trace = currentProcess().world().trace();
  return trace.wantsAny() && trace.wants(selName(cmd));
}

void recordOp(World& w, std::string_view op, std::span<const TraceField> args) {
  Trace& trace = w.trace();
  if (!trace.wants(op)) return;
  const ExecContext& ctx = currentContext();
  // A context with no process is written as "?", and one with no image as "device".
  trace.add(TraceRecordView(w.now_ns(), ctx.process ? std::string_view(ctx.process->name()) : "?",
                            ctx.image ? std::string_view(ctx.image->name) : "device", op, args));
}

void recordDevice(World& w, std::string_view proc, std::string_view what,
                  std::span<const TraceField> args) {
  Trace& trace = w.trace();
  if (!trace.wantsAny()) return;
  // "device.<what>", on the stack: a device record comes with most touches.
  constexpr std::string_view kPrefix = "device.";
  // "device." is 7 characters, so a `what` of up to 57 fits in the buffer and longer ones go to
  // `heap`. Both live until the function returns, so `op` outlives add().
  char text[64];
  std::string heap;
  std::string_view op;
  if (kPrefix.size() + what.size() <= sizeof text) {
    std::memcpy(text, kPrefix.data(), kPrefix.size());
    std::memcpy(text + kPrefix.size(), what.data(), what.size());
    op = std::string_view(text, kPrefix.size() + what.size());
  } else {
    heap = std::string(kPrefix) + std::string(what);
    op = heap;
  }
  // This is checked only after `op` is built, because keepOnlyOps names the full "device.<what>"
  // text.
  if (!trace.wants(op)) return;
  trace.add(TraceRecordView(w.now_ns(), proc, "device", op, args));
}

namespace detail {

// Linear search, with no bound check. The items array must have room for one more field:
// recordPluginCall sizes it kCount+3, for self, the arguments, passedOn and caller.
void putCallField(CallFields& fields, std::string_view key, TraceValue value) {
  for (size_t i = 0; i < fields.size; ++i) {
    if (fields.items[i].key == key) {
      fields.items[i].value = value;
      return;
    }
  }
  fields.items[fields.size++] = TraceField{key, value};
}

void recordCall(Sel cmd, CallFields& fields, CallOrigin origin) {
  if (origin.passedOn) {
    // An argument already named passedOn or caller keeps its place and takes this value.
    putCallField(fields, "passedOn", true);
    putCallField(fields, "caller",
                 origin.caller ? std::string_view(origin.caller->name) : "device");
  }
  recordOp(currentProcess().world(), selName(cmd),
           std::span<const TraceField>(fields.items, fields.size));
}

}  // namespace detail

}  // namespace host
