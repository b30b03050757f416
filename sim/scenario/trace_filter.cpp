/*
 * Parses comma-separated --only and --hide patterns and tests trace records against them with
 * fnmatch. only and hide add to the patterns already held on every call, and shows checks only
 * before hide, so a record that matches both is hidden.
 */
#include "sim/scenario/trace_filter.h"

#include <fnmatch.h>

#include <algorithm>

namespace sim::scenario {

namespace {

bool matchesPattern(const std::string& pattern, const host::TraceRecordView& r) {
  // The pattern is split at its first '='. With no '=', the glob is tested on the op; proc= and
  // by= test those fields, and any other left side falls back to the op, so by=tactora* is tested
  // on the by field.
  const size_t eq = pattern.find('=');
  const std::string glob = eq == std::string::npos ? pattern : pattern.substr(eq + 1);
  const std::string field = eq == std::string::npos ? "op" : pattern.substr(0, eq);
  const std::string value(field == "proc" ? r.proc : field == "by" ? r.by : r.op);
  return ::fnmatch(glob.c_str(), value.c_str(), 0) == 0;
}

bool any(const std::vector<std::string>& patterns, const host::TraceRecordView& r) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return matchesPattern(p, r); });
}

}  // namespace

std::optional<std::vector<std::string>> TraceFilter::parsePatterns(std::string_view list,
                                                                   std::string& error) {
  std::vector<std::string> out;
  size_t pos = 0;
  // Looping while pos <= size also visits the segment after a trailing comma. Empty segments are
  // skipped, so "a,,b" gives two patterns and an empty list gives an empty vector, not an error.
  while (pos <= list.size()) {
    size_t comma = list.find(',', pos);
    if (comma == std::string_view::npos) comma = list.size();
    const std::string pattern(list.substr(pos, comma - pos));
    pos = comma + 1;
    if (pattern.empty()) continue;
    const size_t eq = pattern.find('=');
    if (eq != std::string::npos) {
      const std::string field = pattern.substr(0, eq);
      if (field != "op" && field != "proc" && field != "by") {
        error = "bad pattern '" + pattern + "': a field is op=, proc= or by=";
        return std::nullopt;
      }
    }
    out.push_back(pattern);
  }
  return out;
}

void TraceFilter::only(std::vector<std::string> patterns) {
  only_.insert(only_.end(), patterns.begin(), patterns.end());
}

void TraceFilter::hide(std::vector<std::string> patterns) {
  hide_.insert(hide_.end(), patterns.begin(), patterns.end());
}

bool TraceFilter::shows(const host::TraceRecordView& r) const {
  if (!only_.empty() && !any(only_, r)) return false;
  return !any(hide_, r);
}

std::vector<host::TraceRecord> TraceFilter::apply(
    const std::vector<host::TraceRecord>& trace) const {
  std::vector<host::TraceRecord> out;
  for (const auto& r : trace)
    if (shows(r)) out.push_back(r);
  return out;
}

}  // namespace sim::scenario
