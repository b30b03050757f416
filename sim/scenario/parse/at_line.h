// The timeline's `at T ACTION` lines: what happens to the phone at an instant of the run.
#pragma once

#include "sim/scenario/parse/line.h"
#include "sim/scenario/scenario.h"

namespace sim::scenario {

// An `at T ...` line; throws ParseError on a bad one.
Action readAtLine(const Line& line);

}  // namespace sim::scenario
