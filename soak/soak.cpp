/*
 * Plays generated streams seed after seed, counting streams and inputs run, until the stream limit
 * or CPU-time budget is reached or a stream breaks an invariant. The first failing stream is
 * shrunk, or else cut at its failing input, then written as scenario text headed by its seed,
 * invariant, failure time and detail, and the loop stops.
 */
#include "soak/soak.h"

#include <ctime>

#include "host/trace.h"
#include "sim/scenario/scenario_writer.h"

namespace soak {
namespace {

double cpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

SoakReport runSoak(const SoakOptions& options, const sim::Package& package) {
  SoakReport report;
  const double start = cpuSeconds();
  for (uint64_t seed = options.firstSeed;; ++seed) {
    if (options.streams > 0 && report.streams >= options.streams) break;
    // Measured in process CPU time, so 2 minutes stops after 120 CPU seconds; with both limits 0
    // only a failure ends the loop.
    if (options.minutes > 0 && cpuSeconds() - start >= options.minutes * 60) break;
    const sim::scenario::Scenario stream = generateStream(seed, options.generator);
    const StreamResult result = runStream(stream, package);
    ++report.streams;
    report.events += result.eventsRun;
    if (!result.violation) continue;

    SoakFailure f;
    f.seed = seed;
    f.violation = *result.violation;
    sim::scenario::Scenario shown = stream;
    StreamResult shownResult = result;
    if (options.shrink) {
      ShrinkResult s = shrinkStream(stream, package);
      shown = s.stream;
      shownResult = s.result;
      f.shrinkRuns = s.runs;
    } else {
      shown.timeline.resize(size_t(result.eventsRun));
      shown.runUntil_ns = result.failedAt_ns;
    }
    // The shrunk run's violation, which keeps the original's invariant name.
    const Violation& v = *shownResult.violation;
    f.scenario = sim::scenario::writeScenario(
        shown, "Soak seed " + std::to_string(seed) + ": invariant " + v.invariant + " broken at " +
                   host::formatSeconds(shownResult.failedAt_ns) + "\n" + v.detail);
    report.failure = std::move(f);
    break;
  }
  report.cpuSeconds = cpuSeconds() - start;
  return report;
}

}  // namespace soak
