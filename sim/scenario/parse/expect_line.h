// The timeline's `expect` lines: what the trace of the whole run must (or must not) hold.
#pragma once

#include "sim/scenario/parse/line.h"
#include "sim/scenario/scenario.h"

namespace sim::scenario {

// An `expect op|no op|count N op|sequence ...` line; throws ParseError on a bad one.
TraceExpectation readExpectLine(const Line& line);

}  // namespace sim::scenario
