#include "sim/scenario/runner.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <tuple>

#include "host/crash.h"
#include "host/device_root.h"
#include "host/plist.h"
#include "host/process.h"
#include "sim/device.h"
#include "sim/scenario/expect.h"
#include "sim/scenario/input_records.h"
#include "sim/scenario/known_ops.h"
#include "sim/scenario/play.h"
#include "sim/scenario/root_lock.h"
#include "sim/scenario/settings_keys.h"
#include "sim/scenario/trace_stream.h"

namespace sim::scenario {

namespace {

// Live objects by process, making image and class, in that order; the device's own are left out.
std::vector<RunResult::Alive> aliveObjects(host::World& world) {
  std::map<std::tuple<std::string, std::string, std::string>, size_t> counts;
  for (const auto& p : world.processes())
    for (const host::Object* o : p->runtime().liveObjects())
      if (const host::ImageInstance* image = o->madeBy(); image && !o->immortal())
        ++counts[{p->name(), image->name, o->isa()->name()}];
  std::vector<RunResult::Alive> out;
  for (const auto& [key, n] : counts)
    out.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), n});
  return out;
}

// A folder of its own for a run's phone, removed with everything in it. It goes under TMPDIR when
// the user names one; otherwise under the memory-backed /dev/shm when it can be made there, since
// a root thrown away at exit gains nothing from a disk file system (its journal, and on a disk
// mounted with discards a wait for the device at every folder removed); else under the system's
// temporary folder.
class TempFolder {
 public:
  TempFolder() = default;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    if (path_.empty()) return;
    // The claimed root knows what the run wrote: removing that leaves an empty folder without
    // listing one. Anything it did not write sends the removal through every folder.
    if (root_) root_->removeWhatItMade();
    if (::rmdir(path_.c_str()) == 0) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // The root the run claimed on this folder (a copy shares what it knows).
  void filledThrough(const host::DeviceRoot& root) { root_ = root; }

  const std::filesystem::path& create() {
    const char* named = std::getenv("TMPDIR");
    const bool userNamed = named && *named;
    if (!userNamed) {
      std::string pattern = "/dev/shm/tactora-sim-XXXXXX";
      if (mkdtemp(pattern.data())) return path_ = pattern;
    }
    const std::filesystem::path base = userNamed ? named : "/tmp";
    std::string pattern = (base / "tactora-sim-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error("cannot create a temporary device root under " + base.string() +
                               ": " + std::strerror(errno));
    return path_ = pattern;
  }

 private:
  std::filesystem::path path_;
  std::optional<host::DeviceRoot> root_;
};

// Bad input found only while running (an unknown state field, a settings file that cannot be
// written): the run stops with exit status 2.
struct RunError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Runner {
 public:
  using Failures = std::vector<std::pair<int, std::string>>;  // line, message

  Runner(Device& device, RunResult& result, Failures& failures)
      : device_(device), result_(result), failures_(failures) {}

  void perform(const Action& a) {
    if (a.kind == ActionKind::ExpectState) return expectState(a);
    playAction(device_, a);
  }

 private:
  void expectState(const Action& a) {
    const host::Json state = device_.stateJson();
    std::string expected, got;
    for (const auto& c : a.state) {
      auto it = state.find(c.key);
      if (it == state.end()) {
        std::string fields;
        for (const auto& [k, v] : state.items()) fields += (fields.empty() ? "" : ", ") + k;
        throw RunError("unknown state field " + shownWord(c.key) + " (fields: " + fields + ")");
      }
      expected += " " + c.key + "=" + c.value;
      const std::string actual = host::compactText(*it);
      if (actual != c.value) got += (got.empty() ? "" : " ") + c.key + "=" + actual;
    }
    ++result_.expectations;
    if (got.empty()) {
      ++result_.passed;
      return;
    }
    failures_.emplace_back(a.line, "expected state" + expected + " at " +
                                       host::formatSeconds(a.t_ns) + "; got " + got + " (state " +
                                       host::compactText(state) + ")");
  }

  Device& device_;
  RunResult& result_;
  Failures& failures_;
};

// Hands the records to the run's output while the device lives; removed before the device goes.
class OutputGuard {
 public:
  OutputGuard(host::Trace& trace, TraceStream* stream) : trace_(trace), stream_(stream) {
    if (stream_) trace_.addSink(*stream_);
  }
  OutputGuard(const OutputGuard&) = delete;
  OutputGuard& operator=(const OutputGuard&) = delete;
  ~OutputGuard() {
    if (stream_) trace_.removeSink(*stream_);
  }
  // The timers' records after the last trace record, once the run is over.
  void finish() {
    if (stream_) stream_->finish();
  }

 private:
  host::Trace& trace_;
  TraceStream* stream_;
};

void keepFor(host::Trace& trace, const Scenario& s, RunOptions::Keep keep) {
  if (keep == RunOptions::Keep::All) return trace.keepAll();
  std::set<std::string> ops = opsRead(s.expectations);
  if (ops.empty()) return trace.keepNone();
  trace.keepOnlyOps({ops.begin(), ops.end()});
}

// "FILE:LINE: ", and the variant in brackets when the file runs once per variant: the place
// stays in the form editors follow, and the message says which run it is about.
std::string where(const Scenario& s, int line) {
  return s.fileName + ":" + std::to_string(line) + ": " +
         (s.variant.empty() ? "" : "[" + s.variant + "] ");
}

}  // namespace

size_t RunResult::aliveCount() const {
  size_t n = 0;
  for (const auto& a : alive) n += a.count;
  return n;
}

std::string RunResult::name() const {
  return variant.empty() ? fileName : fileName + " [" + variant + "]";
}

std::string RunResult::summary() const {
  return std::to_string(expectations) + " expectations: " + std::to_string(passed) + " passed, " +
         std::to_string(expectations - passed) + " failed";
}

std::string RunResult::traceText() const {
  std::string out;
  for (const auto& r : trace) out += host::toText(r) + "\n";
  return out;
}

std::string RunResult::traceJsonLines() const {
  std::string out;
  for (const auto& r : trace) out += host::toJsonLine(r) + "\n";
  return out;
}

RunResult runScenario(const Scenario& s, const Package& package, const RunOptions& options) {
  RunResult result;
  result.fileName = s.fileName;
  result.variant = s.variant;
  // An expectation about a record nothing can make would hold (or fail) whatever the plug-ins
  // do: refuse it before the run, naming the ops or keys it was probably meant to be.
  for (const auto& e : s.expectations) {
    if (auto problem = unknownInExpectation(e)) {
      result.error = where(s, e.line) + *problem;
      result.exitStatus = 2;
      return result;
    }
  }
  for (const auto& writes : {&s.timeline, &s.unknownKeyWrites}) {
    for (const auto& a : *writes) {
      if ((a.kind != ActionKind::PaneSet && a.kind != ActionKind::FileSet) || isSettingsKey(a.name))
        continue;
      std::string near;
      for (const auto& k : nearestWords(a.name, settingsKeys()))
        near += (near.empty() ? "" : ", ") + k;
      result.warnings.push_back(where(s, a.line) + "warning: the settings file defines no key " +
                                shownWord(a.name) + " (nearest: " + near + ")");
    }
  }
  std::optional<RootLock> rootLock =
      options.root.empty() ? std::nullopt : RootLock::acquire(options.root, result.error);
  if (!options.root.empty()) {
    if (!rootLock) {
      result.exitStatus = 2;
      return result;
    }
  }
  Runner::Failures failures;
  int line = s.bootLine;
  try {
    TempFolder temp;
    std::filesystem::path root = options.root;
    if (root.empty()) root = temp.create();

    DeviceConfig config = s.device;
    config.rootKept = !options.root.empty();
    // The scenario's own files win over the package's (to replace a filter, say).
    if (s.installPackage)
      for (const auto& [path, contents] : package.files) config.files.emplace(path, contents);
    if (auto settings = s.settingsFile()) config.files[kSettingsPath] = *settings;

    Device device(std::move(config), root);
    // The folder is the run's alone, made for it or held under its lock.
    device.world().root().claim();
    if (options.root.empty()) temp.filledThrough(device.world().root());
    // Registered even without the package, so that `file` lines can install single images.
    for (const auto& image : package.images) device.registerImage(image);
    host::Trace& trace = device.world().trace();
    keepFor(trace, s, options.keep);
    // The timer log keeps records only for a run that hands them on: with the whole trace, or
    // among the output's records (which lets each go once written, when nothing else reads it).
    const bool keepTimers = options.keep == RunOptions::Keep::All;
    const bool outputTimers = options.output && options.outputTimers;
    host::TimerLog& timers = device.world().timers();
    timers.keep(keepTimers || outputTimers);
    std::optional<TraceStream> stream;
    if (options.output)
      stream.emplace(outputTimers ? &timers : nullptr, options.output, !keepTimers);
    OutputGuard output(trace, stream ? &*stream : nullptr);
    Runner runner(device, result, failures);
    // What plug-ins made and still hold, read while the device still stands.
    struct CountAlive {
      Device& device;
      RunResult& result;
      ~CountAlive() { result.alive = aliveObjects(device.world()); }
    } countAlive{device, result};
    try {
      device.boot();
      TimelineReader timeline(s);
      while (const Action* a = timeline.next()) {
        line = a->line;
        device.runUntil(a->t_ns);
        if (trace.wantsAny()) recordInput(trace, *a);
        runner.perform(*a);
      }
      line = s.runLine ? s.runLine : s.bootLine;
      device.runUntil(s.end_ns());
    } catch (const host::ProcessCrashed& crash) {
      // The crash ends the run like its end: what was recorded stands and is checked.
      result.crash = where(s, line) + crash.what();
    } catch (...) {
      // What happened up to the fault is kept: it shows how far the run got.
      output.finish();
      result.trace = trace.records();
      if (keepTimers) result.timers = timers.records();
      throw;
    }
    output.finish();
    result.trace = trace.records();
    if (keepTimers) result.timers = timers.records();
  } catch (const ParseError& e) {
    // The text of an unheld timeline read differently as it played: the line says it all.
    result.error = e.what();
    result.exitStatus = 2;
    return result;
  } catch (const std::exception& e) {
    result.error = where(s, line) + e.what();
    result.exitStatus = 2;
    return result;
  } catch (...) {
    result.error = where(s, line) + "the device failed with an unknown fault";
    result.exitStatus = 2;
    return result;
  }

  for (const auto& e : s.expectations) {
    ++result.expectations;
    if (auto failure = check(e, result.trace)) {
      // A window after the end of the run can never match: say so rather than leave it a puzzle.
      const auto& f = e.filter;
      const int64_t end = s.end_ns();
      if ((f.at_ns && *f.at_ns > end) || (f.from_ns && *f.from_ns > end))
        *failure +=
            " (the run ended at " + host::formatSeconds(end) + "; a `run` line runs longer)";
      failures.emplace_back(e.line, *failure);
    } else {
      ++result.passed;
    }
  }
  // Failures read in file order, whether checked during the run or after it.
  std::stable_sort(failures.begin(), failures.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [failedLine, message] : failures)
    result.failures.push_back(where(s, failedLine) + message);
  result.exitStatus = !result.crash.empty() ? 3 : result.failures.empty() ? 0 : 1;
  return result;
}

namespace {

RunResult badInput(const std::string& fileName, const std::exception& e) {
  RunResult result;
  result.fileName = fileName;
  result.error = e.what();
  result.exitStatus = 2;
  return result;
}

}  // namespace

RunResult runScenarioText(std::string_view text, const Package& package,
                          const std::string& fileName, const RunOptions& options,
                          const std::string& variant) {
  try {
    return runScenario(readScenario(textView(text), fileName, variant), package, options);
  } catch (const std::exception& e) {
    RunResult result;
    result.error = e.what();
    result.exitStatus = 2;
    return result;
  }
}

std::vector<RunResult> runScenarioVariants(std::string_view text, const Package& package,
                                           const std::string& fileName, const RunOptions& options) {
  std::vector<Scenario> scenarios;
  try {
    scenarios = readScenarios(textView(text), fileName);
  } catch (const std::exception& e) {
    return {badInput(fileName, e)};
  }
  std::vector<RunResult> results;
  for (const auto& s : scenarios) results.push_back(runScenario(s, package, options));
  return results;
}

}  // namespace sim::scenario
