// A soak run: many seeded streams one after another, stopping at the first that breaks an
// invariant, which is then shrunk to a small scenario file that reproduces it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/package.h"
#include "soak/generator.h"
#include "soak/shrink.h"

namespace soak {

struct SoakOptions {
  uint64_t firstSeed = 1;
  int64_t streams = 100;  // stop after this many streams (0: no limit)
  double minutes = 0;     // stop after this much CPU time (0: no limit)
  bool shrink = true;
  GeneratorOptions generator;
};

struct SoakFailure {
  uint64_t seed = 0;
  Violation violation;
  std::string scenario;  // the shrunk stream as .scn text, with the failure in its heading
  int shrinkRuns = 0;
};

struct SoakReport {
  int64_t streams = 0;
  int64_t events = 0;
  double cpuSeconds = 0;
  std::optional<SoakFailure> failure;
};

SoakReport runSoak(const SoakOptions& options, const sim::Package& package);

}  // namespace soak
