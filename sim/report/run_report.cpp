/*
 * Connects a finished scenario run to the reports. reportInput copies the trace and timers and
 * adds the scenario's input marks. traceOutput picks the trace rendering. gestureSummary turns the
 * gestures lane's labels into readable lines. parseWindow checks the --from and --to words.
 */
#include "sim/report/run_report.h"

#include <map>

#include "sim/report/scenario_inputs.h"

namespace sim::report {

// Exit status 2 marks a run stopped by a fault, and its end is set to -1 so that buildTimeline
// takes the latest record's time instead.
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
  // Without timers, the result's own renderings are used. With them, each merged record is
  // rendered on its own newline-terminated line.
  if (!withTimers) return jsonLines ? result.traceJsonLines() : result.traceText();
  std::string out;
  for (const auto& r : host::withTimerRecords(result.trace, result.timers))
    out += (jsonLines ? host::toJsonLine(r) : host::toText(r)) + "\n";
  return out;
}

std::vector<std::string> gestureSummary(const Timeline& timeline) {
  // The timeline's short names, as a list reads them.
  static const std::map<std::string, std::string> kinds = {{"tap", "single tap"},
                                                           {"double tap", "double tap"},
                                                           {"hold", "hold"},
                                                           {"tap + hold", "tap then hold"}};
  const std::string arrow = " \u2192 ";
  std::vector<std::string> lines;
  for (const Lane& lane : timeline.lanes) {
    if (lane.id != "gestures") continue;
    for (const Item& it : lane.items) {
      // Labels read "name → actions", as the timeline's gesture items build them, and are split at
      // the first arrow. With no arrow, the whole label is the name: a label of "hold" reads
      // "hold: nothing".
      const size_t cut = it.label.find(arrow);
      const std::string name = it.label.substr(0, cut);
      const std::string action =
          cut == std::string::npos ? "nothing" : it.label.substr(cut + arrow.size());
      // Names missing from the map are shown as they stand.
      auto kind = kinds.find(name);
      lines.push_back(host::formatSeconds(it.start_ns) + " " +
                      (kind == kinds.end() ? name : kind->second) + ": " + action);
    }
  }
  return lines;
}

std::optional<Window> parseWindow(const std::string& from, const std::string& to,
                                  std::string& problem) {
  Window w;
  // A pointer to the word and a pointer to its Window field let one loop fill either end. An empty
  // word leaves that end absent.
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
  // The order is checked only when both ends are given. Equal times pass, since both ends are
  // included.
  if (w.from_ns && w.to_ns && *w.to_ns < *w.from_ns) {
    problem = "--to " + to + " is before --from " + from;
    return std::nullopt;
  }
  return w;
}

}  // namespace sim::report
