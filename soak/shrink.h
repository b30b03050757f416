// Makes a failing soak stream small: drops what the failure does not need (chunks of the
// timeline, then single inputs, then settings keys) and pulls inputs earlier, re-running the
// stream after each change and keeping it only when the same invariant still fails.
#pragma once

#include "sim/package.h"
#include "sim/scenario/scenario.h"
#include "soak/driver.h"

namespace soak {

struct ShrinkResult {
  sim::scenario::Scenario stream;  // the smallest failing stream found
  StreamResult result;             // its failure
  int runs = 0;                    // how many times a candidate was played
};

// `failing` must fail (runStream gives a violation). At most `maxRuns` candidates are played.
ShrinkResult shrinkStream(const sim::scenario::Scenario& failing, const sim::Package& package,
                          int maxRuns = 2000);

}  // namespace soak
