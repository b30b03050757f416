// Writes a scenario back as .scn text, so that a random stream the soak harness found failing
// can be replayed with tactora-sim and kept as a regression file.
#pragma once

#include <string>

#include "sim/scenario/scenario.h"

namespace soak {

// The set-up and timeline of `s` in the scenario language; parsing the text gives back the same
// device, settings file and timeline. Expectations are not written: a soak stream has none.
// `comment` lines (may be empty) head the file.
std::string writeScenario(const sim::scenario::Scenario& s, const std::string& comment = "");

}  // namespace soak
