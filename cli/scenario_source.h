// Where tactora-sim's scenarios come from: files, folders of *.scn files, standard input ("-"),
// or the bundled default. A file that cannot be read says why, as the system puts it.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct ScenarioSource {
  std::string name;   // as messages name it: the path as given, "<stdin>" or "default.scn"
  std::string path;   // the file it is read from; empty for standard input and the bundled one
  std::string text;   // the scenario
  std::string error;  // "PATH: cannot read the scenario: No such file or directory"; text unset
};

// The scenarios the arguments name, in order; a folder adds every *.scn inside it, sorted.
std::vector<ScenarioSource> readScenarios(const std::vector<std::string>& arguments);

}  // namespace cli
