#include "host/trace_hook.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>
#include <unordered_map>

#include "host/context.h"
#include "host/image.h"
#include "host/process.h"
#include "host/world.h"

namespace host {

double floatAsDouble(float f) {
  // fmt prints the shortest text that reads back as the same float; the double read from that
  // text is the decimal a reader sees.
  char text[48];
  const auto written = fmt::format_to_n(text, sizeof text - 1, "{}", f);
  double d = 0;
  if (std::from_chars(text, written.out, d).ec == std::errc()) return d;
  *written.out = '\0';
  return std::strtod(text, nullptr);
}

Json floatJson(float f) { return Json(floatAsDouble(f)); }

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
          Json d = Json::object();
          for (const auto& [k, item] : *x) d[k] = toJson(item);
          return d;
        } else {
          return Json(x);
        }
      },
      v.storage());
}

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

Json callRecordArgs(Id self, size_t argCount) {
  Json a = Json::object();
  a.get_ref<Json::object_t&>().reserve(argCount + 3);  // self, the arguments, passedOn, caller
  a["self"] = self->describe();
  return a;
}

bool callRecorded(Sel cmd) {
  const Trace& trace = currentProcess().world().trace();
  return trace.wantsAny() && trace.wants(selName(cmd));
}

void recordCall(Sel cmd, Json args, CallOrigin origin) {
  if (origin.passedOn) {
    args["passedOn"] = true;
    args["caller"] = origin.caller ? origin.caller->name : std::string("device");
  }
  currentProcess().world().recordOp(selName(cmd), std::move(args));
}

}  // namespace host
