// tactora-sim: runs scenarios on a simulated iPhone with the plug-ins installed, prints the
// trace of what the system did and checks the scenarios' expectations.
// Exit status: 0 every expectation held, 1 one failed, 2 bad input (or an internal fault), 3 a
// simulated process crashed; with several scenarios, the worst of them.
#include <tactora/version.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "cli/package_hook.h"
#include "cli/scenario_source.h"
#include "host/timer_log.h"
#include "sim/report/chrome_trace.h"
#include "sim/report/run_report.h"
#include "sim/report/timeline_svg.h"
#include "sim/scenario/report.h"
#include "sim/scenario/runner.h"
#include "sim/scenario/scenario.h"
#include "sim/scenario/trace_filter.h"

namespace {

using sim::scenario::RunResult;

struct Options {
  std::vector<std::string> scenarios;
  std::string format = "text";
  bool quiet = false;
  bool version = false;
  std::string root;
  std::string out;
  std::vector<std::string> only;
  std::vector<std::string> hide;
  std::string junit;
  std::string expectTrace;
  std::string variant;
  // Views of the run's timing (sim/report, docs/timeline.md).
  bool timers = false;
  bool summary = false;
  bool leaks = false;
  std::string timeline;
  std::string from;
  std::string to;
};

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  return bool(file);
}

std::string traceOf(const std::vector<host::TraceRecord>& records, const std::string& format) {
  std::string out;
  for (const auto& r : records)
    out += (format == "jsonl" ? host::toJsonLine(r) : host::toText(r)) + "\n";
  return out;
}

// One run of a scenario file: a variant of it, the whole file, or the reason it cannot run.
struct Run {
  std::string name;  // the file
  sim::scenario::Scenario scenario;
  std::string error;  // bad input found before running
};

// The runs of a file: one per variant (only `--variant`'s when given), or one for a file without
// variants, which runs as it is whatever `--variant` says. Each is checked whole here; its
// timeline is read again as it plays unless `hold` asks for all of it (the pictures of a run).
std::vector<Run> runsOf(const cli::ScenarioSource& source, const Options& o,
                        sim::scenario::Hold hold) {
  if (!source.error.empty()) return {{source.name, {}, source.error}};
  try {
    if (!o.variant.empty() && !sim::scenario::scenarioVariants(*source.text).empty())
      return {{source.name,
               sim::scenario::readScenario(source.text, source.name, o.variant, hold),
               {}}};
    std::vector<Run> runs;
    for (auto& s : sim::scenario::readScenarios(source.text, source.name, hold))
      runs.push_back({source.name, std::move(s), {}});
    return runs;
  } catch (const std::exception& e) {
    // Bad input (a ParseError), or a file that could not be read to its end.
    return {{source.name, {}, e.what()}};
  }
}

RunResult runOne(const Run& run, const Options& o, sim::scenario::RunOptions options) {
  if (!run.error.empty()) {
    RunResult result;
    result.fileName = run.name;
    result.error = run.error;
    result.exitStatus = 2;
    return result;
  }
  options.root = o.root;
  return sim::scenario::runScenario(run.scenario, makePackage(), options);
}

// Where the shown trace goes: standard output, the --out file, or nowhere (--quiet). The file is
// written as the runs go, one run's trace after the other's; whether all of it was written is
// known, and said, once they are over.
class TraceOutput {
 public:
  explicit TraceOutput(const Options& o) : path_(o.out) {
    if (!path_.empty()) {
      to_ = &file_;
    } else if (!o.quiet) {
      to_ = &std::cout;
    }
  }
  bool wanted() const { return to_ != nullptr; }
  void write(const std::string& text) {
    if (to_ == &file_) open();
    if (to_) *to_ << text;
  }
  void endRun() {
    if (to_ == &std::cout) std::cout << std::flush;
  }
  // False when the file could not be written whole. A run that showed nothing leaves it empty.
  bool close() {
    if (to_ != &file_) return true;
    open();
    file_.close();
    return bool(file_);
  }

 private:
  // Opened at the first text written, so that a run given up before it has shown anything (its
  // picture cannot be written) leaves no file behind.
  void open() {
    if (!opened_) file_.open(path_, std::ios::binary | std::ios::trunc);
    opened_ = true;
  }

  std::string path_;
  std::ofstream file_;
  std::ostream* to_ = nullptr;
  bool opened_ = false;
};

// Why an output file would overwrite one of the run's inputs (a scenario or the saved trace),
// or nothing. Asked before anything is written, so that a refused run changes no file.
std::optional<std::string> overwrittenInput(const Options& o,
                                            const std::vector<cli::ScenarioSource>& sources) {
  std::vector<std::pair<std::string, std::string>> inputs;  // what it is, its path
  for (const auto& source : sources)
    if (!source.path.empty()) inputs.emplace_back("the scenario", source.path);
  if (!o.expectTrace.empty()) inputs.emplace_back("the saved trace", o.expectTrace);
  for (const auto& [option, path] : {std::pair{"--out", &o.out}, std::pair{"--junit", &o.junit},
                                     std::pair{"--timeline", &o.timeline}}) {
    if (path->empty()) continue;
    for (const auto& [what, input] : inputs) {
      std::error_code ec;
      if (std::filesystem::equivalent(*path, input, ec) && !ec)
        return std::string(option) + " " + *path + " is " + what + " " + input +
               ": writing it would destroy what the run reads";
    }
  }
  return std::nullopt;
}

// The run laid out on its time axis, for the picture and the Trace Event file. A scenario that
// does not parse ran nothing to draw.
sim::report::Timeline drawnTimeline(const Run& run, const RunResult& result,
                                    const sim::report::Window& window) {
  if (!run.error.empty()) return {};
  return sim::report::buildTimeline(sim::report::reportInput(run.scenario, result), window);
}

// The command line into `o`; the exit status when there is nothing to run (--help, --version,
// a bad option).
std::optional<int> parseOptions(int argc, char** argv, Options& o) {
  CLI::App app{
      "Runs scenarios on a simulated iPhone with the Tactora plug-ins installed, prints the trace "
      "of what the system did, and checks the scenarios' expectations.\n"
      "Exit status: 0 every expectation held, 1 one failed, 2 bad input, 3 a simulated process "
      "crashed (the worst of the scenarios).\n"
      "To try the phone by hand in a browser: tactora-sim serve (see tactora-sim serve --help "
      "and docs/serve.md).",
      "tactora-sim"};
  app.add_option("scenario", o.scenarios,
                 "Scenario files or folders (every *.scn inside, sorted); '-' reads standard "
                 "input; without one, the bundled default.scn runs (see docs/scenarios.md)");
  app.add_flag("--version", o.version, "Print the version and exit");
  app.add_option("--trace", o.format,
                 "Trace format: text (default), jsonl, or chrome (Trace Event JSON for "
                 "chrome://tracing and Perfetto)")
      ->check(CLI::IsMember({"text", "jsonl", "chrome"}));
  app.add_flag("--quiet", o.quiet, "Print no trace on standard output");
  app.add_option("--only", o.only,
                 "Show only records matching one of these comma-separated globs: on the op "
                 "('device.*'), or proc=GLOB, by=GLOB, op=GLOB");
  app.add_option("--hide", o.hide, "Hide records matching one of these globs (as --only)");
  app.add_option("--root", o.root,
                 "Device root folder, kept after the run; must be empty or absent and is "
                 "claimed for the run (default: a temporary folder under TMPDIR when set, else "
                 "/dev/shm or /tmp, removed at exit)");
  app.add_option("--out", o.out, "Write the trace to this file instead of standard output");
  app.add_option("--junit", o.junit, "Write a JUnit XML report to this file");
  app.add_option("--variant", o.variant,
                 "Run files with a 'variants' line on this one of their versions only (files "
                 "without one run as they are)");
  app.add_option("--expect-trace", o.expectTrace,
                 "Compare the shown trace with this saved one (text or jsonl); a difference "
                 "fails the run");
  app.add_flag("--timers", o.timers,
               "Add the plug-ins' timers to the text or jsonl trace (timer.scheduled, "
               "timer.fired, timer.cancelled)");
  app.add_flag("--summary", o.summary,
               "List each gesture recognised, with its time, kind and the action it ran, on "
               "standard error before the summary line");
  app.add_flag("--leaks", o.leaks,
               "List the objects plug-ins made that are still alive at the end, by process, "
               "image and class, on standard error before the summary line");
  app.add_option("--timeline", o.timeline, "Draw the run as an SVG picture into this file");
  app.add_option("--from", o.from, "Timeline and chrome trace start at this time (default 0)");
  app.add_option("--to", o.to,
                 "Timeline and chrome trace end at this time (default: the run's end)");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  if (o.version) {
    std::cout << "tactora-sim " << tactora::kVersion << "\n";
    return 0;
  }
  return std::nullopt;
}

// The --only and --hide patterns as one filter; false, the reason said, for a bad pattern.
bool buildFilter(const Options& o, sim::scenario::TraceFilter& filter) {
  for (const auto& [patterns, only] : {std::pair{&o.only, true}, std::pair{&o.hide, false}}) {
    for (const auto& list : *patterns) {
      std::string error;
      auto parsed = sim::scenario::TraceFilter::parsePatterns(list, error);
      if (!parsed) {
        std::cerr << "tactora-sim: " << (only ? "--only" : "--hide") << ": " << error << "\n";
        return false;
      }
      only ? filter.only(*parsed) : filter.hide(*parsed);
    }
  }
  return true;
}

// What a run says on standard error after its trace: its warnings, then why it could not run,
// or its failures (a difference from the saved trace counts as one), gestures, crash, objects
// alive and summary line.
void reportRun(RunResult& result, const Options& o, const std::optional<std::string>& savedTrace,
               const std::vector<host::TraceRecord>& shown,
               const std::vector<std::string>& gestures) {
  for (const auto& w : result.warnings) std::cerr << w << "\n";
  if (result.exitStatus == 2) {
    std::cerr << result.error << "\n";
  } else {
    for (const auto& failure : result.failures) std::cerr << failure << "\n";
    if (savedTrace) {
      if (auto difference = sim::scenario::traceDifference(*savedTrace, shown)) {
        const std::string message =
            o.expectTrace + ": the trace differs from the saved one at " + *difference;
        std::cerr << message << "\n";
        result.failures.push_back(message);
        result.exitStatus = std::max(result.exitStatus, 1);
      }
    }
    if (o.summary) {
      std::cerr << result.name() << ": " << gestures.size() << " gestures\n";
      for (const auto& line : gestures) std::cerr << "  " << line << "\n";
    }
    if (!result.crash.empty()) std::cerr << result.crash << "\n";
    if (o.leaks) {
      std::cerr << result.name() << ": " << result.aliveCount()
                << " objects made by plug-ins alive at the end\n";
      for (const auto& a : result.alive)
        std::cerr << "  " << a.count << " " << a.cls << " (" << a.image << " in " << a.process
                  << ")\n";
    }
    std::cerr << result.name() << ": " << result.summary();
    if (const size_t alive = result.aliveCount())
      std::cerr << "; " << alive << " plug-in objects alive";
    if (!result.crash.empty()) std::cerr << "; crashed";
    std::cerr << "\n";
  }
}

// The line that ends the output of several runs: their counts and their expectations'.
void reportTotal(const std::vector<RunResult>& results, size_t files) {
  int expectations = 0, passed = 0, failedFiles = 0, badFiles = 0, crashedFiles = 0;
  for (const auto& r : results) {
    expectations += r.expectations;
    passed += r.passed;
    failedFiles += r.exitStatus == 1;
    badFiles += r.exitStatus == 2;
    crashedFiles += r.exitStatus == 3;
  }
  // A file of several variants is a run of each: the counts are of runs, named so when they
  // are more than the files.
  std::cerr << "total: " << files << " files"
            << (results.size() > files ? ", " + std::to_string(results.size()) + " runs" : "")
            << " (" << failedFiles << " failed, " << badFiles << " bad input"
            << (crashedFiles ? ", " + std::to_string(crashedFiles) + " crashed" : "") << "), "
            << expectations << " expectations: " << passed << " passed, " << expectations - passed
            << " failed\n";
}

// Why the options cannot take this many runs (a given root, a saved trace and the pictures are
// of one run), or nothing.
std::optional<std::string> oneRunOnly(const Options& o, size_t runs, size_t files) {
  if (runs <= 1) return std::nullopt;
  // A file of several variants is several runs; --variant picks one.
  const std::string pick = runs > files ? " (or one variant: --variant VERSION)" : "";
  if (!o.root.empty()) return "--root takes one scenario: each run needs a clean phone" + pick;
  if (!o.expectTrace.empty()) return "--expect-trace takes one scenario" + pick;
  if (!o.timeline.empty() || o.format == "chrome")
    return "--timeline and --trace chrome take one scenario" + pick;
  return std::nullopt;
}

// What a command line asks to run, read and checked before anything runs.
struct Plan {
  sim::scenario::TraceFilter filter;
  std::optional<std::string> savedTrace;  // --expect-trace's file
  size_t files = 0;
  std::vector<Run> runs;
  sim::report::Window window;
};

// The plan of the options' runs, or the exit status when they cannot run at all.
std::optional<int> planRuns(const Options& o, Plan& plan) {
  if (!buildFilter(o, plan.filter)) return 2;
  if (!o.expectTrace.empty()) {
    std::string error;
    plan.savedTrace = cli::readWholeFile(o.expectTrace, error);
    if (!plan.savedTrace) {
      std::cerr << o.expectTrace << ": cannot read the saved trace: " << error << "\n";
      return 2;
    }
  }

  const std::vector<cli::ScenarioSource> sources = cli::readScenarios(o.scenarios);
  if (auto problem = overwrittenInput(o, sources)) {
    std::cerr << "tactora-sim: " << *problem << "\n";
    return 2;
  }
  plan.files = sources.size();
  // The pictures of a run and its gesture summary are drawn from the whole timeline.
  const sim::scenario::Hold hold = o.format == "chrome" || !o.timeline.empty() || o.summary
                                       ? sim::scenario::Hold::Always
                                       : sim::scenario::Hold::OutOfOrder;
  for (const auto& source : sources)
    for (auto& r : runsOf(source, o, hold)) plan.runs.push_back(std::move(r));
  if (auto problem = oneRunOnly(o, plan.runs.size(), sources.size())) {
    std::cerr << "tactora-sim: " << *problem << "\n";
    return 2;
  }
  std::string problem;
  const auto window = sim::report::parseWindow(o.from, o.to, problem);
  if (!window) {
    std::cerr << problem << "\n";
    return 2;
  }
  plan.window = *window;
  return std::nullopt;
}

// Runs the plan's runs one after the other, writing what the options ask for; the worst exit
// status of them, or 2 when an output could not be written.
int playRuns(const Options& o, const Plan& plan) {
  std::vector<RunResult> results;
  TraceOutput output(o);
  // The text and JSON Lines traces are written record by record as the run goes; the pictures
  // and a comparison with a saved trace need the whole run, and a run keeps it for them. A run
  // that needs neither keeps only what its expectations read.
  const bool streamed = o.format != "chrome" && o.timeline.empty();
  const bool keepAll = !streamed || o.summary || plan.savedTrace;
  sim::scenario::RunOptions runOptions;
  runOptions.keep =
      keepAll ? sim::scenario::RunOptions::Keep::All : sim::scenario::RunOptions::Keep::Expected;
  if (streamed && output.wanted()) {
    runOptions.outputTimers = o.timers;
    // One line buffer for every record: a long run writes millions of them.
    runOptions.output = [&, jsonl = o.format == "jsonl",
                         line = std::string()](const host::TraceRecordView& r) mutable {
      if (!plan.filter.shows(r)) return;
      line.clear();
      jsonl ? host::appendJsonLine(line, r) : host::appendText(line, r);
      line += '\n';
      output.write(line);
    };
  }
  int worst = 0;
  for (const auto& run : plan.runs) {
    RunResult result = runOne(run, o, runOptions);
    const std::vector<host::TraceRecord> shown =
        !streamed || plan.savedTrace
            ? plan.filter.apply(o.timers ? host::withTimerRecords(result.trace, result.timers)
                                         : result.trace)
            : std::vector<host::TraceRecord>{};
    // The trace is written even when the run stopped early: it shows how far it got.
    std::string trace;
    std::vector<std::string> gestures;
    if (o.format == "chrome" || !o.timeline.empty() || o.summary) {
      const sim::report::Timeline timeline = drawnTimeline(run, result, plan.window);
      if (o.summary) gestures = sim::report::gestureSummary(timeline);
      if (!o.timeline.empty() && !writeFile(o.timeline, sim::report::renderTimelineSvg(timeline))) {
        std::cerr << o.timeline << ": cannot write the timeline\n";
        return 2;
      }
      if (o.format == "chrome") trace = sim::report::renderChromeTrace(timeline);
    }
    if (!streamed && o.format != "chrome") trace = traceOf(shown, o.format);
    output.write(trace);
    output.endRun();
    reportRun(result, o, plan.savedTrace, shown, gestures);
    worst = std::max(worst, result.exitStatus);
    results.push_back(std::move(result));
  }
  if (results.size() > 1) reportTotal(results, plan.files);
  if (!output.close()) {
    std::cerr << o.out << ": cannot write the trace\n";
    return 2;
  }
  if (!o.junit.empty() && !writeFile(o.junit, sim::scenario::junitXml(results))) {
    std::cerr << o.junit << ": cannot write the JUnit report\n";
    return 2;
  }
  return worst;
}

int run(int argc, char** argv) {
  Options o;
  if (auto status = parseOptions(argc, argv, o)) return *status;
  Plan plan;
  if (auto status = planRuns(o, plan)) return *status;
  return playRuns(o, plan);
}

// `serve` is a program of its own beside this one (see cli/serve/serve_main.cpp), which takes
// this process over: the same process id, signals and exit status, as if it ran here.
int runServer(char** argv) {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  auto server = (error ? std::filesystem::path(argv[0]) : self).parent_path() / "tactora-sim-serve";
  execv(server.c_str(), argv + 1);
  std::cerr << "tactora-sim: cannot run " << server.string() << ": " << std::strerror(errno)
            << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever goes wrong inside, the answer is an exit status and a message, never a crash.
  try {
    if (argc > 1 && std::string(argv[1]) == "serve") return runServer(argv);
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "tactora-sim: internal error: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "tactora-sim: internal error\n";
  }
  return 2;
}
