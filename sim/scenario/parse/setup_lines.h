// The set-up lines before `boot`: what the device is, its variants, and the files it starts with.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/scenario/parse/line.h"
#include "sim/scenario/scenario.h"

namespace sim::scenario {

// The versions of the first `variants` line and where it is.
struct VariantsLine {
  std::vector<std::string> versions;
  int line = 0;
};

// Reads the set-up lines of one parse into its Scenario, remembering where each thing was given
// so that a second one, or a settings file given two ways, is refused naming the first.
class SetupLines {
 public:
  // `variants` is the scenario's first `variants` line, found before the parse.
  explicit SetupLines(VariantsLine variants) : variants_(std::move(variants)) {}

  // Whether `word` starts a set-up line (`boot` included, which the parse itself reads).
  static bool starts(std::string_view word);
  // A set-up line other than `boot`, into `s`; throws ParseError on a bad one.
  void read(const Line& line, Scenario& s);

 private:
  void variants(const Line& line);
  void device(const Line& line, Scenario& s) const;
  void urlScheme(const Line& line, Scenario& s);
  void setting(const Line& line, Scenario& s);
  void fixture(const Line& line, Scenario& s);
  void file(const Line& line, Scenario& s);
  // The settings file comes from one source only: a dictionary, raw bytes, or a `file` line.
  void settingsDictionary(const Line& line);
  void settingsRaw(const Line& line);
  [[noreturn]] static void conflict(const Line& line, int other);

  VariantsLine variants_;
  int variantsSeen_ = 0;
  int dictSettingsLine_ = 0;
  int rawSettingsLine_ = 0;
  int fileSettingsLine_ = 0;
  std::map<std::string, int> settingLines_;
  std::map<std::string, int> fileLines_;
  std::map<std::string, int> schemeLines_;
};

}  // namespace sim::scenario
