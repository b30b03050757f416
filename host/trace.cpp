#include "host/trace.h"

#include <algorithm>
#include <charconv>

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

namespace {

void appendUnsigned(std::string& out, uint64_t v) {
  char digits[20];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, end);
}

// Seconds, as formatSeconds gives them, added to `out`: a trace renders one per record.
void appendSeconds(std::string& out, int64_t t_ns) {
  const bool negative = t_ns < 0;
  const uint64_t mag = negative ? uint64_t(0) - uint64_t(t_ns) : uint64_t(t_ns);
  if (negative) out += '-';
  appendUnsigned(out, mag / 1000000000ULL);
  out += '.';
  // Nine digits of the fraction, then the trailing zeros dropped (one digit at least).
  char frac[9];
  uint64_t f = mag % 1000000000ULL;
  for (int i = 8; i >= 0; --i, f /= 10) frac[i] = char('0' + f % 10);
  size_t n = 9;
  while (n > 1 && frac[n - 1] == '0') --n;
  out.append(frac, n);
}

void appendCompact(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::string:
      out += v.get_ref<const std::string&>();
      return;
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [k, item] : v.items()) {
        if (!first) out += ' ';
        first = false;
        out += k;
        out += '=';
        appendCompact(out, item);
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ' ';
        first = false;
        appendCompact(out, item);
      }
      out += ']';
      return;
    }
    case Json::value_t::number_unsigned:
      appendUnsigned(out, v.get<uint64_t>());
      return;
    case Json::value_t::number_integer: {
      const int64_t i = v.get<int64_t>();
      if (i < 0) out += '-';
      appendUnsigned(out, i < 0 ? uint64_t(0) - uint64_t(i) : uint64_t(i));
      return;
    }
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::null:
      out += "null";
      return;
    default:
      // Reals (and anything rarer) as the JSON text gives them, so both forms agree.
      out += v.dump();
      return;
  }
}

}  // namespace

std::string formatSeconds(int64_t t_ns) {
  std::string out;
  appendSeconds(out, t_ns);
  return out;
}

std::string compactText(const Json& v) {
  std::string out;
  appendCompact(out, v);
  return out;
}

std::string toText(const TraceRecord& r) {
  std::string out;
  out.reserve(64 + r.proc.size() + r.by.size() + r.op.size());
  appendSeconds(out, r.t_ns);
  out += ' ';
  out += r.proc;
  out += ' ';
  out += r.by;
  out += ' ';
  out += r.op;
  for (const auto& [k, v] : r.args.items()) {
    out += ' ';
    out += k;
    out += '=';
    appendCompact(out, v);
  }
  return out;
}

Json secondsJson(int64_t t_ns) {
  // Below 2^53 both counts are exact doubles and the quotient is rounded once, to the double
  // nearest the decimal formatSeconds writes: what reading that text gives, without the parse.
  constexpr int64_t kExact = int64_t(1) << 53;
  if (t_ns > -kExact && t_ns < kExact) return Json(double(t_ns) / 1e9);
  return Json::parse(formatSeconds(t_ns));
}

std::string toJsonLine(const TraceRecord& r) {
  // The object {"t","proc","by","op","args"} written field by field: the same text as dumping it
  // whole, without copying the arguments into it first.
  std::string out = "{\"t\":";
  out += secondsJson(r.t_ns).dump();
  out += ",\"proc\":";
  out += Json(r.proc).dump();
  out += ",\"by\":";
  out += Json(r.by).dump();
  out += ",\"op\":";
  out += Json(r.op).dump();
  out += ",\"args\":";
  out += r.args.dump();
  out += '}';
  return out;
}

}  // namespace host
