#include "host/trace.h"

#include <fmt/format.h>

#include <algorithm>

namespace host {

void Trace::add(TraceRecord r) {
  for (TraceSink* sink : sinks_) sink->record(r);
  if (rule_ ? rule_(r) : !keepNone_) records_.push_back(std::move(r));
}

void Trace::dropFirst(size_t count) {
  records_.erase(records_.begin(), records_.begin() + std::min(count, records_.size()));
}

void Trace::removeSink(TraceSink& sink) {
  sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), &sink), sinks_.end());
}

std::string formatSeconds(int64_t t_ns) {
  const bool negative = t_ns < 0;
  const uint64_t mag = negative ? uint64_t(0) - uint64_t(t_ns) : uint64_t(t_ns);
  std::string frac = fmt::format("{:09d}", mag % 1000000000ULL);
  while (frac.size() > 1 && frac.back() == '0') frac.pop_back();
  return fmt::format("{}{}.{}", negative ? "-" : "", mag / 1000000000ULL, frac);
}

std::string compactText(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_object()) {
    std::string out = "{";
    bool first = true;
    for (const auto& [k, item] : v.items()) {
      if (!first) out += ' ';
      first = false;
      out += k + "=" + compactText(item);
    }
    return out + "}";
  }
  if (v.is_array()) {
    std::string out = "[";
    bool first = true;
    for (const auto& item : v) {
      if (!first) out += ' ';
      first = false;
      out += compactText(item);
    }
    return out + "]";
  }
  return v.dump();
}

std::string toText(const TraceRecord& r) {
  std::string out = fmt::format("{} {} {} {}", formatSeconds(r.t_ns), r.proc, r.by, r.op);
  for (const auto& [k, v] : r.args.items()) out += " " + k + "=" + compactText(v);
  return out;
}

std::string toJsonLine(const TraceRecord& r) {
  Json j = Json::object();
  j["t"] = Json::parse(formatSeconds(r.t_ns));
  j["proc"] = r.proc;
  j["by"] = r.by;
  j["op"] = r.op;
  j["args"] = r.args;
  return j.dump();
}

}  // namespace host
