// Random event streams for the soak harness: a phone of a random kind with a random settings
// file, and a timeline of touches, buttons, screen changes, messages, app changes, pauses and
// settings changes. The same seed always gives the same stream, on every platform.
#pragma once

#include <cstdint>

#include "sim/scenario/scenario.h"

namespace soak {

// splitmix64: small, fast and fully specified, so a seed means the same stream everywhere
// (the standard distributions are not portable between library versions).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next();
  // Uniform in [lo, hi] (inclusive).
  int64_t range(int64_t lo, int64_t hi);
  bool chance(int percent);
  template <class T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[range(0, N - 1)];
  }

 private:
  uint64_t state_;
};

struct GeneratorOptions {
  int minEvents = 20;
  int maxEvents = 60;
};

// A stream as a scenario without expectations: set-up (device, settings file) and timeline.
sim::scenario::Scenario generateStream(uint64_t seed, const GeneratorOptions& options = {});

}  // namespace soak
