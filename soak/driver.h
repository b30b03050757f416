// Plays one soak stream on a fresh simulated phone with the package installed, checking the
// invariants after boot and after every step of the clock and every input.
#pragma once

#include <optional>
#include <string>

#include "sim/package.h"
#include "sim/scenario/scenario.h"
#include "soak/invariants.h"

namespace soak {

struct StreamResult {
  std::optional<Violation> violation;  // the first one found; the stream stops there
  int eventsRun = 0;                   // timeline entries played before it
  int64_t failedAt_ns = -1;            // the virtual time of the failing step
};

// A fault inside the device (an exception out of it) counts as the violation "no-crash".
StreamResult runStream(const sim::scenario::Scenario& stream, const sim::Package& package);

}  // namespace soak
