// The records of a scenario's own inputs ("input.fingerDown", "input.paneSet", ...): the runner
// writes one into the trace as it plays each timeline line, so that what the user did reads next
// to what the system did with it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/trace.h"
#include "sim/scenario/scenario.h"

namespace sim::scenario {

inline constexpr const char* kInputProc = "input";
inline constexpr const char* kInputBy = "scenario";

// Every input op with the argument keys its records carry.
const std::vector<std::pair<std::string, std::vector<std::string>>>& inputOps();

// The record of a timeline line played at its time, or nothing for a check (`expect state`).
std::optional<host::TraceRecord> inputRecord(const Action& a);
// The same record added to `trace` when someone reads it, written straight from the action.
void recordInput(host::Trace& trace, const Action& a);

}  // namespace sim::scenario
