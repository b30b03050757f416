// The text of a scenario, read line by line from its start as often as it is needed: a file is
// checked whole before it runs and read again as its timeline plays, so that neither its text nor
// its timeline is held in memory (see readScenario in scenario.h).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace sim::scenario {

class ScenarioText {
 public:
  virtual ~ScenarioText() = default;
  // Back to the first line.
  virtual void rewind() = 0;
  // The next line into `line`, without its '\n'; false after the last. A last line without a
  // '\n' is a line; an empty text has none. Throws std::runtime_error when the text cannot be
  // read.
  virtual bool next(std::string& line) = 0;
};

// Text the caller keeps alive for as long as the ScenarioText is used.
std::shared_ptr<ScenarioText> textView(std::string_view text);
// An open file, read from its start at each rewind and closed with the ScenarioText. `name` is
// the file as messages name it: "NAME: cannot read the scenario: REASON".
std::shared_ptr<ScenarioText> fileText(std::FILE* file, std::string name);

}  // namespace sim::scenario
