// What a run leaves for other programs and for later: a JUnit XML report for CI, and the
// comparison of a trace with one saved from an earlier run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/scenario/runner.h"

namespace sim::scenario {

// Text made safe for XML content and attribute values: the markup characters as entities, and
// the control characters XML 1.0 cannot hold as spaces.
std::string xmlEscaped(const std::string& text);

// One <testsuite> per scenario file, one <testcase> per run of it (per variant, named
// "FILE [VERSION]", for a file with variants): a failure lists every failed expectation, an error
// the reason the run could not go on.
std::string junitXml(const std::vector<RunResult>& results);

// The first difference between a saved trace and this run's, in the saved file's form (JSON Lines
// when its first line is a JSON object, else text): "line N: expected ...; got ...", or nothing
// when they are the same.
std::optional<std::string> traceDifference(const std::string& saved,
                                           const std::vector<host::TraceRecord>& trace);

}  // namespace sim::scenario
