// Writes a scenario back as .scn text: a random stream the soak harness found failing is kept as a
// file that tactora-sim replays, and the timeline labels the scenario's lines as they were written.
#pragma once

#include <string>

#include "sim/scenario/scenario.h"

namespace sim::scenario {

// The set-up and timeline of `s` in the scenario language; parsing the text gives back the same
// device (its files, missing symbols, classes and link schemes too), settings file and
// timeline. Expectations are not written: a soak stream and a recorded session have none.
// `comment` lines (may be empty) head the file.
std::string writeScenario(const Scenario& s, const std::string& comment = "");

// One timeline line's action as the language writes it ("pane set tactora.single int 1 silent").
std::string actionLine(const Action& a);

}  // namespace sim::scenario
