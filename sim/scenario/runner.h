// Running a scenario on a fresh simulated phone: set it up, boot it, play the timeline, then check
// the expectations against the trace. Tests call these directly with scenario text.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/timer_log.h"
#include "host/trace.h"
#include "sim/package.h"
#include "sim/scenario/scenario.h"

namespace sim::scenario {

struct RunOptions {
  // The device root. Empty: a fresh temporary folder, removed when the run is over. A given
  // folder must be empty or absent (a run always starts from a clean phone) and is kept; it is
  // claimed for the run (see RootLock), so a second run on it at the same time is refused.
  std::filesystem::path root;

  // What RunResult::trace keeps: every record, or only those the scenario's expectations read
  // (the records of the ops they name, and no timers), so that a long run holds no more.
  enum class Keep { All, Expected };
  Keep keep = Keep::All;

  // Given each record the moment it is recorded, whatever is kept; with `outputTimers`, the
  // timers' records among them as host::withTimerRecords places them.
  std::function<void(const host::TraceRecordView&)> output = {};
  bool outputTimers = false;
};

struct RunResult {
  std::string fileName;  // the scenario's name in messages
  std::string variant;   // the version of a file that runs once per variant; else empty
  std::vector<host::TraceRecord> trace;  // the records RunOptions::keep kept
  std::vector<std::string> failures;     // "FILE:LINE: expected ...; got ...", in file order
  std::string error;                     // why the run could not go on: "FILE:LINE: ..."
  std::vector<std::string> warnings;     // "FILE:LINE: warning: ..." for input that runs but is odd
  int expectations = 0;
  int passed = 0;
  // 0: every expectation held; 1: one failed; 2: bad input or a fault of the simulator;
  // 3: a simulated process crashed (a message to a freed object, an over-release, a broken
  // invariant), which ends the run; the expectations are still checked against what it recorded.
  int exitStatus = 0;
  // "SpringBoard crashed: ..." when a process crashed; the trace ends with its device.crashed.
  std::string crash;
  // The objects plug-in images made that are still alive at the end of the run, by process,
  // image and class. What a plug-in keeps for the life of the process shows here too; a count
  // that grows with the length of a run is a leak.
  struct Alive {
    std::string process;
    std::string image;
    std::string cls;
    size_t count = 0;
  };
  std::vector<Alive> alive;
  size_t aliveCount() const;

  // The timers the run scheduled, kept out of the trace (see host::withTimerRecords); kept only
  // with the whole trace.
  std::vector<host::TimerRecord> timers;

  // The run as summaries and reports name it: the file, and its variant in brackets when it has
  // one ("dispatch_single.scn [9.3.5]").
  std::string name() const;
  // "12 expectations: 12 passed, 0 failed"
  std::string summary() const;
  // The trace, one record a line, as host::toText or host::toJsonLine gives it.
  std::string traceText() const;
  std::string traceJsonLines() const;
};

// Never throws: bad input and faults inside the device come back as exit status 2 with `error`.
RunResult runScenario(const Scenario& scenario, const Package& package,
                      const RunOptions& options = {});

// Parses and runs; a parse error comes back as exit status 2 with `error`. A file with a
// `variants` line runs on `variant`, one of its versions.
RunResult runScenarioText(std::string_view text, const Package& package = {},
                          const std::string& fileName = "scenario.scn",
                          const RunOptions& options = {}, const std::string& variant = {});

// Parses and runs a file once per variant, in the order of its `variants` line (once when it has
// none). A parse error is one result, exit status 2, for the whole file. A given root holds one
// run only: give it for a file of one variant.
std::vector<RunResult> runScenarioVariants(std::string_view text, const Package& package = {},
                                           const std::string& fileName = "scenario.scn",
                                           const RunOptions& options = {});

}  // namespace sim::scenario
