/*
 * Checks trace expectations against a list of trace records and builds failure messages that show
 * what the trace held instead. Present, absent and count expectations collect records through
 * matches, which reads argument paths through argAt. A sequence expectation instead walks the
 * trace once in order. When nothing matched, nearest quotes the same op's records closest to the
 * filter's time window, and describe with filterText renders the expectation back into its
 * scenario wording.
 */
#include "sim/scenario/expect.h"

#include <algorithm>
#include <limits>

namespace sim::scenario {

namespace {

constexpr size_t kShown = 3;  // records quoted in a failure message

// An object step looks up a key. An array step needs a decimal index of at most nine digits, which
// always fits what stoul returns. Anything else, or an index past the end, gives null.
const host::Json* step(const host::Json& j, std::string_view key) {
  if (j.is_object()) {
    auto it = j.find(std::string(key));
    return it == j.end() ? nullptr : &*it;
  }
  if (j.is_array() && !key.empty() && key.size() < 10 &&
      std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const size_t index = std::stoul(std::string(key));
    return index < j.size() ? &j[index] : nullptr;
  }
  return nullptr;
}

std::string filterText(const RecordFilter& f) {
  std::string out;
  if (f.at_ns) out += " at " + host::formatSeconds(*f.at_ns);
  if (f.from_ns) out += " from " + host::formatSeconds(*f.from_ns);
  if (f.to_ns) out += " to " + host::formatSeconds(*f.to_ns);
  if (f.proc) out += " proc " + *f.proc;
  if (f.by) out += " by " + *f.by;
  for (const auto& a : f.args) out += " " + a.path + "=" + a.value;
  return out;
}

// How far a record's time lies outside the filter's window (0 inside it).
int64_t distance(const RecordFilter& f, int64_t t) {
  // at sets a one-point window, and from and to then replace either side. With from 1 s, to 2 s
  // and a record at 2.5 s, the distance is 500000000 ns.
  int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
  if (f.at_ns) lo = hi = *f.at_ns;
  if (f.from_ns) lo = *f.from_ns;
  if (f.to_ns) hi = *f.to_ns;
  return t < lo ? lo - t : t > hi ? t - hi : 0;
}

std::string listRecords(const std::vector<const host::TraceRecord*>& records) {
  std::string out;
  for (size_t i = 0; i < records.size() && i < kShown; ++i)
    out += (i ? " | " : "") + host::toText(*records[i]);
  if (records.size() > kShown) out += " | and " + std::to_string(records.size() - kShown) + " more";
  return out;
}

// What the trace holds of an op that no record matched: the records of that op nearest in time
// to the window the expectation looked at.
std::string nearest(const std::string& op, const RecordFilter& f,
                    const std::vector<host::TraceRecord>& trace) {
  std::vector<std::pair<int64_t, size_t>> near;
  for (size_t i = 0; i < trace.size(); ++i)
    if (trace[i].op == op) near.emplace_back(distance(f, trace[i].t_ns), i);
  if (near.empty()) return "no " + op + " record in the whole trace";
  const size_t total = near.size();
  // The stable sort keeps earlier records first among equal distances. The nearest three are then
  // put back in trace order for reading.
  std::stable_sort(near.begin(), near.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (near.size() > kShown) near.resize(kShown);
  std::sort(near.begin(), near.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  std::string out = std::to_string(total) + " " + op + (total == 1 ? " record" : " records") +
                    ", none matching; nearest: ";
  for (size_t i = 0; i < near.size(); ++i)
    out += (i ? " | " : "") + host::toText(trace[near[i].second]);
  return out;
}

// Lists up to five times of the op in trace order, then ", ..." once a sixth exists.
std::string times(const std::vector<host::TraceRecord>& trace, const std::string& op) {
  std::string out;
  size_t n = 0;
  for (const auto& r : trace) {
    if (r.op != op) continue;
    if (++n > 5) return out + ", ...";
    out += (n > 1 ? ", " : "") + host::formatSeconds(r.t_ns);
  }
  return out;
}

std::optional<std::string> checkSequence(const TraceExpectation& e,
                                         const std::vector<host::TraceRecord>& trace) {
  // Taking the earliest record of each op in turn finds an order whenever one exists.
  std::string got;
  size_t pos = 0;
  for (size_t k = 0; k < e.sequence.size(); ++k) {
    const std::string& op = e.sequence[k];
    while (pos < trace.size() && trace[pos].op != op) ++pos;
    if (pos == trace.size()) {
      const std::string seen = times(trace, op);
      std::string msg = "expected " + describe(e) + "; got ";
      if (k > 0)
        msg += got + ", then no " + op + " after that";
      else
        msg += "no " + op;
      // Saying when the missing op did occur shows whether it came too early rather than never.
      msg += seen.empty() ? " (no " + op + " record at all)" : " (" + op + " at " + seen + ")";
      return msg;
    }
    got += (k ? ", " : "") + op + " at " + host::formatSeconds(trace[pos].t_ns);
    ++pos;
  }
  return std::nullopt;
}

}  // namespace

const host::Json* argAt(const host::Json& args, std::string_view path) {
  // The whole path is tried as one key first, so a key containing dots wins. Otherwise each dot in
  // turn splits a prefix key from the rest, so a.b.c tries a and then a.b as its first step.
  if (const host::Json* whole = step(args, path)) return whole;
  for (size_t dot = path.find('.'); dot != std::string_view::npos; dot = path.find('.', dot + 1)) {
    const host::Json* child = step(args, path.substr(0, dot));
    if (!child) continue;
    if (const host::Json* found = argAt(*child, path.substr(dot + 1))) return found;
  }
  return nullptr;
}

bool matches(const std::string& op, const RecordFilter& f, const host::TraceRecord& r) {
  if (r.op != op) return false;
  // at needs an exact time, while from and to are inclusive bounds.
  if (f.at_ns && r.t_ns != *f.at_ns) return false;
  if (f.from_ns && r.t_ns < *f.from_ns) return false;
  if (f.to_ns && r.t_ns > *f.to_ns) return false;
  if (f.proc && r.proc != *f.proc) return false;
  if (f.by && r.by != *f.by) return false;
  for (const auto& a : f.args) {
    const host::Json* v = argAt(r.args, a.path);
    // The value's compact text is compared with the filter's string, and a missing path fails the
    // filter.
    if (!v || host::compactText(*v) != a.value) return false;
  }
  return true;
}

// A sequence contributes all of its ops and every other kind its single op, matching what check
// and its messages read.
std::set<std::string> opsRead(const std::vector<TraceExpectation>& expectations) {
  std::set<std::string> ops;
  for (const auto& e : expectations) {
    if (e.kind == ExpectKind::Sequence)
      ops.insert(e.sequence.begin(), e.sequence.end());
    else
      ops.insert(e.op);
  }
  return ops;
}

std::string describe(const TraceExpectation& e) {
  switch (e.kind) {
    case ExpectKind::Present:
      return "op " + e.op + filterText(e.filter);
    case ExpectKind::Absent:
      return "no op " + e.op + filterText(e.filter);
    case ExpectKind::Count:
      return "count " + std::to_string(e.count) + " op " + e.op + filterText(e.filter);
    case ExpectKind::Sequence: {
      std::string out = "sequence";
      for (const auto& op : e.sequence) out += " " + op;
      return out;
    }
  }
  return {};
}

std::optional<std::string> check(const TraceExpectation& e,
                                 const std::vector<host::TraceRecord>& trace) {
  // A sequence ignores the filter and reads records by op alone.
  if (e.kind == ExpectKind::Sequence) return checkSequence(e, trace);
  std::vector<const host::TraceRecord*> found;
  for (const auto& r : trace)
    if (matches(e.op, e.filter, r)) found.push_back(&r);
  const std::string expected = "expected " + describe(e) + "; got ";
  switch (e.kind) {
    case ExpectKind::Present:
      if (!found.empty()) return std::nullopt;
      return expected + nearest(e.op, e.filter, trace);
    case ExpectKind::Absent:
      if (found.empty()) return std::nullopt;
      return expected + std::to_string(found.size()) + ": " + listRecords(found);
    case ExpectKind::Count:
      if (int64_t(found.size()) == e.count) return std::nullopt;
      // A count that found nothing reports the nearest records, as a failed presence check does.
      if (found.empty()) return expected + "0 (" + nearest(e.op, e.filter, trace) + ")";
      return expected + std::to_string(found.size()) + ": " + listRecords(found);
    case ExpectKind::Sequence:
      break;
  }
  return std::nullopt;
}

}  // namespace sim::scenario
