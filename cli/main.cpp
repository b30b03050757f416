// tactora-sim: runs a scenario on a simulated iPhone with the plug-ins installed, prints the
// trace of what the system did and checks the scenario's expectations.
// Exit status: 0 every expectation held, 1 one failed, 2 bad input (or an internal fault).
#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/bundled_scenario.h"
#include "cli/package_hook.h"
#include "sim/report/chrome_trace.h"
#include "sim/report/run_report.h"
#include "sim/report/timeline_svg.h"
#include "sim/scenario/runner.h"
#include "sim/scenario/scenario.h"

namespace {

int run(int argc, char** argv) {
  CLI::App app{
      "Runs a scenario on a simulated iPhone with the Tactora plug-ins installed, prints the trace "
      "of what the system did, and checks the scenario's expectations.\n"
      "Exit status: 0 every expectation held, 1 one failed, 2 bad input.",
      "tactora-sim"};
  std::string scenarioPath;
  std::string format = "text";
  bool quiet = false;
  std::string root;
  std::string out;
  app.add_option(
      "scenario", scenarioPath,
      "Scenario file (see docs/scenarios.md); without one, the bundled default.scn runs");
  app.add_option("--trace", format,
                 "Trace format: text (default), jsonl, or chrome (Trace Event JSON for "
                 "chrome://tracing and Perfetto)")
      ->check(CLI::IsMember({"text", "jsonl", "chrome"}));
  app.add_flag("--quiet", quiet, "Print no trace on standard output");
  app.add_option("--root", root,
                 "Device root folder, kept after the run; must be empty or absent "
                 "(default: a temporary folder, removed at exit)");
  app.add_option("--out", out, "Write the trace to this file instead of standard output");
  // Views of the run's timing (sim/report, docs/timeline.md).
  bool timers = false;
  std::string timelinePath, from, to;
  app.add_flag("--timers", timers,
               "Add the plug-ins' timers to the text or jsonl trace (timer.scheduled, "
               "timer.fired, timer.cancelled)");
  app.add_option("--timeline", timelinePath, "Draw the run as an SVG picture into this file");
  app.add_option("--from", from, "Timeline and chrome trace start at this time (default 0)");
  app.add_option("--to", to, "Timeline and chrome trace end at this time (default: the run's end)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }

  std::string text;
  std::string fileName;
  if (scenarioPath.empty()) {
    text = cli::kBundledScenario;
    fileName = cli::kBundledScenarioName;
  } else {
    fileName = scenarioPath;
    std::error_code ec;
    std::ifstream in(scenarioPath, std::ios::binary);
    if (!std::filesystem::is_regular_file(scenarioPath, ec) || !in) {
      std::cerr << scenarioPath << ": cannot read the scenario file\n";
      return 2;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
  }

  sim::scenario::Scenario scenario;
  try {
    scenario = sim::scenario::parseScenario(text, fileName);
  } catch (const sim::scenario::ParseError& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }

  std::string problem;
  const auto window = sim::report::parseWindow(from, to, problem);
  if (!window) {
    std::cerr << problem << "\n";
    return 2;
  }
  const sim::scenario::RunResult result =
      sim::scenario::runScenario(scenario, makePackage(), {.root = root});

  // The trace is written even when the run stopped early: it shows how far it got.
  const bool drawn = format == "chrome" || !timelinePath.empty();
  const auto timeline =
      drawn ? sim::report::buildTimeline(sim::report::reportInput(scenario, result), *window)
            : sim::report::Timeline{};
  const std::string trace = format == "chrome"
                                ? sim::report::renderChromeTrace(timeline)
                                : sim::report::traceOutput(result, format == "jsonl", timers);
  if (!timelinePath.empty()) {
    std::ofstream file(timelinePath, std::ios::binary | std::ios::trunc);
    file << sim::report::renderTimelineSvg(timeline);
    file.close();
    if (!file) {
      std::cerr << timelinePath << ": cannot write the timeline\n";
      return 2;
    }
  }
  if (!out.empty()) {
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << trace;
    file.close();
    if (!file) {
      std::cerr << out << ": cannot write the trace\n";
      return 2;
    }
  } else if (!quiet) {
    std::cout << trace << std::flush;
  }

  if (result.exitStatus == 2) {
    std::cerr << result.error << "\n";
    return 2;
  }
  for (const auto& failure : result.failures) std::cerr << failure << "\n";
  std::cerr << result.summary() << "\n";
  return result.exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever goes wrong inside, the answer is an exit status and a message, never a crash.
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "tactora-sim: internal error: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "tactora-sim: internal error\n";
  }
  return 2;
}
