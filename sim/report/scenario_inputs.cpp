#include "sim/report/scenario_inputs.h"

#include "sim/scenario/scenario_writer.h"

namespace sim::report {

std::vector<InputMark> scenarioInputs(const scenario::Scenario& s) {
  std::vector<InputMark> out;
  for (const scenario::Action& a : s.timeline) {
    // A state check is an expectation, not something done to the phone.
    if (a.kind == scenario::ActionKind::ExpectState) continue;
    out.push_back(InputMark{a.t_ns, a.line, scenario::actionLine(a)});
  }
  return out;
}

}  // namespace sim::report
