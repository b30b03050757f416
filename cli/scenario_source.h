// Where tactora-sim's scenarios come from: files, folders of *.scn files, standard input ("-"),
// or the bundled default. A file that cannot be read says why, as the system puts it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/scenario/scenario_text.h"

namespace cli {

struct ScenarioSource {
  std::string name;  // as messages name it: the path as given, "<stdin>" or "default.scn"
  std::string path;  // the file it is read from; empty for standard input and the bundled one
  // The scenario, read as often as it is needed (checked whole, then played as it is read
  // again); null when it cannot be read.
  std::shared_ptr<sim::scenario::ScenarioText> text;
  std::string error;  // "PATH: cannot read the scenario: No such file or directory"; text unset
};

// The scenarios the arguments name, in order; a folder adds every *.scn inside it, sorted. Files
// are opened, not read: standard input, which can be read once, is copied to a temporary file.
std::vector<ScenarioSource> readScenarios(const std::vector<std::string>& arguments);

// A whole file, or nothing with the system's reason in `error` ("No such file or directory").
std::optional<std::string> readWholeFile(const std::string& path, std::string& error);

}  // namespace cli
