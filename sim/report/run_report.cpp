#include "sim/report/run_report.h"

#include "sim/report/scenario_inputs.h"

namespace sim::report {

ReportInput reportInput(const scenario::Scenario& s, const scenario::RunResult& result) {
  ReportInput in;
  in.trace = result.trace;
  in.timers = result.timers;
  in.inputs = scenarioInputs(s);
  // A run stopped by a fault ends at its last record, not where the scenario meant to stop.
  in.end_ns = result.exitStatus == 2 ? -1 : s.end_ns();
  return in;
}

std::string traceOutput(const scenario::RunResult& result, bool jsonLines, bool withTimers) {
  if (!withTimers) return jsonLines ? result.traceJsonLines() : result.traceText();
  std::string out;
  for (const auto& r : host::withTimerRecords(result.trace, result.timers))
    out += (jsonLines ? host::toJsonLine(r) : host::toText(r)) + "\n";
  return out;
}

std::optional<Window> parseWindow(const std::string& from, const std::string& to,
                                  std::string& problem) {
  Window w;
  for (auto [word, end, name] :
       {std::tuple{&from, &w.from_ns, "--from"}, std::tuple{&to, &w.to_ns, "--to"}}) {
    if (word->empty()) continue;
    const scenario::TimeParse t = scenario::parseTime(*word);
    if (!t.ns) {
      problem = std::string(name) + " " + scenario::shownWord(*word) + ": " + t.problem;
      return std::nullopt;
    }
    *end = *t.ns;
  }
  if (w.from_ns && w.to_ns && *w.to_ns < *w.from_ns) {
    problem = "--to " + to + " is before --from " + from;
    return std::nullopt;
  }
  return w;
}

}  // namespace sim::report
