// The run in the Trace Event Format (a JSON object with "traceEvents"), which chrome://tracing
// and Perfetto open: each lane group a process, each lane a thread, touches, timers and lasting
// states as complete events ("X"), everything else as instant events ("i"). Times in µs.
#pragma once

#include <string>

#include "sim/report/timeline.h"

namespace sim::report {

std::string renderChromeTrace(const Timeline& timeline);

}  // namespace sim::report
