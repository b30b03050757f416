// The scenario that tactora-sim runs when it is given none: scenarios/default.scn, compiled in.
#pragma once

#include <string_view>

namespace cli {

extern const std::string_view kBundledScenarioName;
extern const std::string_view kBundledScenario;

}  // namespace cli
