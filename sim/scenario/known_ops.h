// Every op that some part of the system can record, with the argument keys its records carry, so
// that an expectation naming an op or a key no record can have is refused instead of holding
// (or failing) for ever. tests/scenario_known_ops_test.cpp runs every scenario file and fails
// when a record's op or key is missing here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/scenario/scenario.h"

namespace sim::scenario {

// The argument keys of an op's records, or null when nothing records that op.
const std::vector<std::string>* knownKeys(std::string_view op);
// Every known op, sorted.
std::vector<std::string> knownOps();

// The candidates nearest to a word by edit distance, nearest first (at most `count`).
std::vector<std::string> nearestWords(std::string_view word,
                                      const std::vector<std::string>& candidates, size_t count = 3);

// Why `expect state` can never check a key (one that is no field of the device state, naming
// the nearest ones and all), or nothing when it can.
std::optional<std::string> unknownStateKey(const std::string& key);

// Why an expectation can never be about a real record (an unknown op, or an argument key the op
// never carries), or nothing when it can. A dotted path is checked by its first key.
std::optional<std::string> unknownInExpectation(const TraceExpectation& e);

}  // namespace sim::scenario
