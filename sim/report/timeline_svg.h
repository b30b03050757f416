// The timeline picture: a run drawn as one self-contained SVG (a time axis in seconds, a lane per
// thing that happens, a legend). Each drawn item is a <g> with data-lane, data-kind, data-t,
// data-end and data-state attributes and its records as a <title> tooltip.
#pragma once

#include <string>

#include "sim/report/timeline.h"

namespace sim::report {

std::string renderTimelineSvg(const Timeline& timeline);

}  // namespace sim::report
