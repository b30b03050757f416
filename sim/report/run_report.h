// A finished scenario run as the reports see it, and the trace in the forms `tactora-sim` writes.
#pragma once

#include <optional>
#include <string>

#include "sim/report/timeline.h"
#include "sim/scenario/runner.h"
#include "sim/scenario/scenario.h"

namespace sim::report {

// The run's trace, its timers, the scenario's lines and its end.
ReportInput reportInput(const scenario::Scenario& scenario, const scenario::RunResult& result);

// The trace as text or JSON Lines, with the timers' records among it when `withTimers`.
std::string traceOutput(const scenario::RunResult& result, bool jsonLines, bool withTimers);

// The gestures the timeline recognised, one line each: time, kind and the action it ran
// ("2.3 single tap: home"; "nothing" when the gesture ran no action).
std::vector<std::string> gestureSummary(const Timeline& timeline);

// `--from` / `--to` as scenario times ("1.5", "300ms"); empty words leave that end open. On a bad
// time, nothing, with the reason in `problem`.
std::optional<Window> parseWindow(const std::string& from, const std::string& to,
                                  std::string& problem);

}  // namespace sim::report
