// Checking a scenario's expectations against a trace, and saying what was found when one fails.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/trace.h"
#include "sim/scenario/scenario.h"

namespace sim::scenario {

// The value at a dotted path into a record's arguments ("event.down"; a number steps into an
// array), or null when there is none. A key that itself contains dots is found too.
const host::Json* argAt(const host::Json& args, std::string_view path);

// Whether a record has this op and passes the filter.
bool matches(const std::string& op, const RecordFilter& filter, const host::TraceRecord& r);

// Nothing when the expectation holds; otherwise "expected ...; got ..." saying what the trace
// holds instead (the nearest records of that op, with their times).
std::optional<std::string> check(const TraceExpectation& e,
                                 const std::vector<host::TraceRecord>& trace);

// The ops whose records checking these expectations reads. A record of any other op can neither
// match one nor show in a failure message, so a run need keep only these.
std::set<std::string> opsRead(const std::vector<TraceExpectation>& expectations);

// The expectation as it reads in a scenario, for messages: "op X at 0.5 proc SpringBoard a=1".
std::string describe(const TraceExpectation& e);

}  // namespace sim::scenario
