// The scenario's timeline lines as marks for the report: what the user did, and when.
#pragma once

#include <vector>

#include "sim/report/timeline.h"
#include "sim/scenario/scenario.h"

namespace sim::report {

std::vector<InputMark> scenarioInputs(const scenario::Scenario& scenario);

}  // namespace sim::report
