#include "host/trace.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "host/trace_fields.h"
#include "host/trace_hook.h"

namespace host {

void Trace::add(TraceRecord r) {
  for (TraceSink* sink : sinks_) sink->recordMade(r);
  const bool keep = rule_ ? rule_(r) : keepOps_ ? keepOps_->count(r.op) > 0 : !keepNone_;
  if (keep) records_.push_back(std::move(r));
}

void Trace::add(const TraceRecordView& r) {
  for (TraceSink* sink : sinks_) sink->recordMade(r);
  if (rule_) {
    TraceRecord made = toRecord(r);
    if (rule_(made)) records_.push_back(std::move(made));
  } else if (keepOps_ ? keepOps_->count(r.op) > 0 : !keepNone_) {
    records_.push_back(toRecord(r));
  }
}

TraceRecord toRecord(const TraceRecordView& r) {
  return TraceRecord{r.t_ns, std::string(r.proc), std::string(r.by), std::string(r.op),
                     r.args ? *r.args : traceArgs(r.fields)};
}

void Trace::keepOnlyOps(std::set<std::string, std::less<>> ops) {
  rule_ = {};
  keepOps_ = std::move(ops);
  keepNone_ = false;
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

void appendInteger(std::string& out, int64_t i) {
  if (i < 0) out += '-';
  appendUnsigned(out, i < 0 ? uint64_t(0) - uint64_t(i) : uint64_t(i));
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

// The bytes a JSON string does not hold as they are: quotes, backslashes and control characters,
// which are escaped, and bytes beyond ASCII, which the library checks (see appendJsonString).
constexpr std::array<bool, 256> kNotPlain = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = true;
  for (int c = 0x80; c < 0x100; ++c) t[c] = true;
  t['"'] = t['\\'] = true;
  return t;
}();

// Whether any of the eight bytes at `p` is one kNotPlain names (a control character, a quote, a
// backslash or a byte beyond ASCII), tested on the eight at once.
bool anyNotPlain(const char* p) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  // A byte below 0x20 borrows into its top bit when 0x20 is taken from it; so does a byte equal
  // to a quote or a backslash once xor-ed with it and 1 is taken. Bytes with the top bit set
  // are caught by `w` itself; the `~` keeps them from being counted twice, not from counting.
  const uint64_t control = (w - kOnes * 0x20) & ~w;
  const uint64_t quote = ((w ^ (kOnes * '"')) - kOnes) & ~(w ^ (kOnes * '"'));
  const uint64_t backslash = ((w ^ (kOnes * '\\')) - kOnes) & ~(w ^ (kOnes * '\\'));
  return ((control | quote | backslash | w) & kHigh) != 0;
}

// Whether every byte of `s` is written as it is.
bool allPlain(std::string_view s) {
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8)
    if (anyNotPlain(s.data() + i)) return false;
  if (i == s.size()) return true;
  if (s.size() >= 8) return !anyNotPlain(s.data() + s.size() - 8);  // the last eight, overlapping
  for (; i < s.size(); ++i)
    if (kNotPlain[static_cast<unsigned char>(s[i])]) return false;
  return true;
}

// A string as JSON text, quoted and escaped as the library's dump escapes it (non-ASCII text
// left as it is). Text with bytes beyond ASCII goes through the library, which also refuses
// invalid UTF-8 as a dump would. One pass: runs of plain bytes are copied whole.
void appendJsonString(std::string& out, std::string_view s) {
  const size_t start = out.size();
  if (allPlain(s)) {  // most strings of a trace: names
    out.resize(start + s.size() + 2);
    char* p = out.data() + start;
    p[0] = '"';
    std::memcpy(p + 1, s.data(), s.size());
    p[s.size() + 1] = '"';
    return;
  }
  out += '"';
  size_t plain = 0;  // the start of the run of characters written as they are
  for (size_t i = 0; i < s.size(); ++i) {
    // Eight plain bytes at a time: a trace's strings are names, mostly with nothing to escape.
    while (i + 8 <= s.size() && !anyNotPlain(s.data() + i)) i += 8;
    if (i == s.size()) break;
    const auto c = static_cast<unsigned char>(s[i]);
    if (!kNotPlain[c]) continue;
    if (c >= 0x80) {
      out.resize(start);
      out += Json(std::string(s)).dump();
      return;
    }
    out.append(s.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[(c >> 4) & 0xF];
        out += kHex[c & 0xF];
      }
    }
  }
  out.append(s.data() + plain, s.size() - plain);
  out += '"';
}

// A double as the library's dump writes it: its own shortest round-trip digits, "null" for a
// value JSON cannot hold.
void appendDouble(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char digits[64];
  const char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, d);
  out.append(digits, size_t(end - digits));
}

// A 32-bit float as the JSON of floatAsDouble's double. A vibration's pattern brings the same few
// floats with every touch, so the text of each is kept in a small table by its bits.
void appendFloat(std::string& out, float f) {
  struct Kept {
    uint32_t bits = 0;
    uint8_t size = 0;  // 0: nothing kept
    char text[31] = {};
  };
  thread_local std::array<Kept, 16> kept;
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  Kept& k = kept[(bits ^ (bits >> 16)) % kept.size()];
  if (k.size == 0 || k.bits != bits) {
    std::string text;
    appendDouble(text, floatAsDouble(f));
    if (text.size() > sizeof k.text) {
      out += text;
      return;
    }
    k.bits = bits;
    k.size = uint8_t(text.size());
    std::memcpy(k.text, text.data(), text.size());
  }
  out.append(k.text, k.size);
}

// A record's time: the "t" of a JSON Lines record, the number secondsJson gives (kJson), or the
// text trace's formatSeconds. The records of one moment come in a row (a touch and everything it
// sets off), so the text of the last time is kept.
template <bool kJson>
void appendKeptTime(std::string& out, int64_t t_ns) {
  struct Last {
    int64_t t_ns = 0;
    char text[32] = {};
    size_t size = 0;
  };
  thread_local Last last;
  if (last.size == 0 || last.t_ns != t_ns) {
    std::string text;
    constexpr int64_t kExact = int64_t(1) << 53;  // as in secondsJson
    if (!kJson) {
      appendSeconds(text, t_ns);
    } else if (t_ns > -kExact && t_ns < kExact) {
      appendDouble(text, double(t_ns) / 1e9);
    } else {
      appendJson(text, secondsJson(t_ns));
    }
    if (text.size() > sizeof last.text) {
      out += text;
      return;
    }
    last.t_ns = t_ns;
    last.size = text.size();
    std::memcpy(last.text, text.data(), text.size());
  }
  out.append(last.text, last.size);
}

void appendCompact(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::string:
      out += v.get_ref<const std::string&>();
      return;
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [k, item] : v.get_ref<const Json::object_t&>()) {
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
    case Json::value_t::number_integer:
      appendInteger(out, v.get<int64_t>());
      return;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::null:
      out += "null";
      return;
    case Json::value_t::number_float:
      // Reals as the JSON text gives them, so both forms agree.
      appendDouble(out, v.get<double>());
      return;
    default:
      out += v.dump();
      return;
  }
}

// Whether the field at `i` repeats the key of one before it: a JSON object built from the fields
// keeps the first, and so do the writers.
bool keyRepeated(std::span<const TraceField> fields, size_t i) {
  for (size_t j = 0; j < i; ++j)
    if (fields[j].key == fields[i].key) return true;
  return false;
}

// A string: quoted and escaped in JSON, as it is in the text.
template <bool kJson>
void appendString(std::string& out, std::string_view s) {
  if constexpr (kJson) {
    appendJsonString(out, s);
  } else {
    out += s;
  }
}

// A property-list value written as the JSON host::toJson makes of it would be, in either form.
template <bool kJson>
void appendPValue(std::string& out, const PValue& v);

template <bool kJson>
void appendPDict(std::string& out, const PDict& d) {
  out += '{';
  bool first = true;
  for (const auto& [k, item] : d) {
    if (!first) out += kJson ? ',' : ' ';
    first = false;
    appendString<kJson>(out, k);
    out += kJson ? ':' : '=';
    appendPValue<kJson>(out, item);
  }
  out += '}';
}

// {"data":8} / {data=8}, as the record of a data or date value holds it.
template <bool kJson>
void appendOneKeyObject(std::string& out, std::string_view key) {
  out += '{';
  appendString<kJson>(out, key);
  out += kJson ? ':' : '=';
}

template <bool kJson>
void appendPValue(std::string& out, const PValue& v) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, bool>) {
          out += x ? "true" : "false";
        } else if constexpr (std::is_same_v<T, int64_t>) {
          appendInteger(out, x);
        } else if constexpr (std::is_same_v<T, double>) {
          appendDouble(out, x);
        } else if constexpr (std::is_same_v<T, PFloat>) {
          appendFloat(out, x.value);
        } else if constexpr (std::is_same_v<T, std::string>) {
          appendString<kJson>(out, x);
        } else if constexpr (std::is_same_v<T, PData>) {
          appendOneKeyObject<kJson>(out, "data");
          appendUnsigned(out, x.bytes.size());
          out += '}';
        } else if constexpr (std::is_same_v<T, PDate>) {
          appendOneKeyObject<kJson>(out, "date");
          appendDouble(out, x.secondsSince2001);
          out += '}';
        } else if constexpr (std::is_same_v<T, std::shared_ptr<const PArray>>) {
          out += '[';
          bool first = true;
          for (const auto& item : *x) {
            if (!first) out += kJson ? ',' : ' ';
            first = false;
            appendPValue<kJson>(out, item);
          }
          out += ']';
        } else {
          static_assert(std::is_same_v<T, std::shared_ptr<const PDict>>);
          appendPDict<kJson>(out, *x);
        }
      },
      v.storage());
}

// One field's value: JSON text (kJson), or the text trace's compact form.
template <bool kJson>
void appendValue(std::string& out, const TraceValue& value) {
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::nullptr_t>) {
          out += "null";
        } else if constexpr (std::is_same_v<V, bool>) {
          out += v ? "true" : "false";
        } else if constexpr (std::is_same_v<V, int64_t>) {
          appendInteger(out, v);
        } else if constexpr (std::is_same_v<V, uint64_t>) {
          appendUnsigned(out, v);
        } else if constexpr (std::is_same_v<V, double>) {
          appendDouble(out, v);
        } else if constexpr (std::is_same_v<V, std::string_view>) {
          appendString<kJson>(out, v);
        } else if constexpr (std::is_same_v<V, const Json*>) {
          kJson ? appendJson(out, *v) : appendCompact(out, *v);
        } else if constexpr (std::is_same_v<V, const PValue*>) {
          appendPValue<kJson>(out, *v);
        } else if constexpr (std::is_same_v<V, const PDict*>) {
          appendPDict<kJson>(out, *v);
        } else {
          static_assert(std::is_same_v<V, TraceFloat>);
          appendFloat(out, v.value);
        }
      },
      value.storage());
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

std::string toText(const TraceRecordView& r) {
  std::string out;
  out.reserve(64 + r.proc.size() + r.by.size() + r.op.size());
  appendText(out, r);
  return out;
}

void appendText(std::string& out, const TraceRecordView& r) {
  appendKeptTime<false>(out, r.t_ns);
  out += ' ';
  out += r.proc;
  out += ' ';
  out += r.by;
  out += ' ';
  out += r.op;
  if (r.args) {
    for (const auto& [k, v] : r.args->get_ref<const Json::object_t&>()) {
      out += ' ';
      out += k;
      out += '=';
      appendCompact(out, v);
    }
    return;
  }
  for (size_t i = 0; i < r.fields.size(); ++i) {
    if (keyRepeated(r.fields, i)) continue;
    out += ' ';
    out += r.fields[i].key;
    out += '=';
    appendValue<false>(out, r.fields[i].value);
  }
}

Json secondsJson(int64_t t_ns) {
  // Below 2^53 both counts are exact doubles and the quotient is rounded once, to the double
  // nearest the decimal formatSeconds writes: what reading that text gives, without the parse.
  constexpr int64_t kExact = int64_t(1) << 53;
  if (t_ns > -kExact && t_ns < kExact) return Json(double(t_ns) / 1e9);
  return Json::parse(formatSeconds(t_ns));
}

std::string toJsonLine(const TraceRecordView& r) {
  std::string out;
  appendJsonLine(out, r);
  return out;
}

void appendJsonLine(std::string& out, const TraceRecordView& r) {
  // The object {"t","proc","by","op","args"} written field by field: the same text as dumping it
  // whole, without copying the arguments into it first.
  out += "{\"t\":";
  appendKeptTime<true>(out, r.t_ns);
  out += ",\"proc\":";
  appendJsonString(out, r.proc);
  out += ",\"by\":";
  appendJsonString(out, r.by);
  out += ",\"op\":";
  appendJsonString(out, r.op);
  out += ",\"args\":";
  if (r.args) {
    appendJson(out, *r.args);
  } else {
    out += '{';
    bool first = true;
    for (size_t i = 0; i < r.fields.size(); ++i) {
      if (keyRepeated(r.fields, i)) continue;
      if (!first) out += ',';
      first = false;
      appendJsonString(out, r.fields[i].key);
      out += ':';
      appendValue<true>(out, r.fields[i].value);
    }
    out += '}';
  }
  out += '}';
}

void appendJson(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [k, item] : v.get_ref<const Json::object_t&>()) {
        if (!first) out += ',';
        first = false;
        appendJsonString(out, k);
        out += ':';
        appendJson(out, item);
      }
      out += '}';
      return;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ',';
        first = false;
        appendJson(out, item);
      }
      out += ']';
      return;
    }
    case Json::value_t::string:
      appendJsonString(out, v.get_ref<const std::string&>());
      return;
    case Json::value_t::number_float:
      appendDouble(out, v.get<double>());
      return;
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer:
    case Json::value_t::boolean:
    case Json::value_t::null:
      appendCompact(out, v);  // the same text in both forms
      return;
    default:
      out += v.dump();
      return;
  }
}

Json traceArgs(TraceFields fields) {
  return traceArgs(std::span<const TraceField>(fields.begin(), fields.size()));
}

Json traceArgs(std::span<const TraceField> fields) {
  Json out = Json::object();
  auto& object = out.get_ref<Json::object_t&>();
  object.reserve(fields.size());
  for (const TraceField& f : fields) {
    std::visit(
        [&](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::string_view>) {
            object.emplace(std::string(f.key), Json(std::string(v)));
          } else if constexpr (std::is_same_v<V, const Json*>) {
            object.emplace(std::string(f.key), Json(*v));
          } else if constexpr (std::is_same_v<V, const PValue*>) {
            object.emplace(std::string(f.key), toJson(*v));
          } else if constexpr (std::is_same_v<V, const PDict*>) {
            object.emplace(std::string(f.key), toJson(*v));
          } else if constexpr (std::is_same_v<V, TraceFloat>) {
            object.emplace(std::string(f.key), Json(floatAsDouble(v.value)));
          } else {
            object.emplace(std::string(f.key), Json(v));
          }
        },
        f.value.storage());
  }
  return out;
}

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

}  // namespace host
