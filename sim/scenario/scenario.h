// A scenario: the set-up of a simulated phone, a timeline of what happens to it, and what the
// trace must show afterwards. This is the parsed form of a .scn file (see docs/scenarios.md);
// parsing either yields a complete Scenario or throws a ParseError naming the offending line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/plist.h"
#include "sim/device.h"
#include "sim/scenario/scenario_text.h"
#include "sim/settings_app.h"

namespace sim::scenario {

// Where the plug-ins keep their settings, and what the Settings pane posts after changing them.
inline constexpr const char* kSettingsPath = sim::kSettingsFile;
inline constexpr const char* kSettingsChanged = "tc8_setting_updated";

// Bad input: what() reads "FILE:LINE: problem".
class ParseError : public std::runtime_error {
 public:
  ParseError(std::string file, int line, std::string problem);
  const std::string& file() const { return file_; }
  int line() const { return line_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string file_;
  int line_;
  std::string problem_;
};

// A key path into a record's arguments ("event.down") and the compact text its value must have.
struct ArgFilter {
  std::string path;
  std::string value;
};

// Which records an expectation is about, beyond their op. Times are inclusive.
struct RecordFilter {
  std::optional<int64_t> at_ns;
  std::optional<int64_t> from_ns;
  std::optional<int64_t> to_ns;
  std::optional<std::string> proc;
  std::optional<std::string> by;
  std::vector<ArgFilter> args;
};

enum class ExpectKind {
  Present,   // expect op ...
  Absent,    // expect no op ...
  Count,     // expect count N op ...
  Sequence,  // expect sequence OP1 OP2 ...
};

struct TraceExpectation {
  ExpectKind kind = ExpectKind::Present;
  int line = 0;
  std::string op;  // Present, Absent, Count
  RecordFilter filter;
  int64_t count = 0;                  // Count
  std::vector<std::string> sequence;  // Sequence
};

enum class ActionKind {
  FingerDown,
  FingerUp,
  FingerHeld,
  Sensor,
  HomeDown,
  HomeUp,
  HomePress,
  LockDown,
  LockUp,
  LockPress,
  ScreenOff,
  ScreenOn,
  Match,
  Message,
  ControlCenter,
  AppState,
  Launch,
  Post,
  PaneSet,
  PaneTap,
  AlertDismiss,
  SheetDismiss,
  FileSet,
  FileDelete,
  FileBytes,
  ExpectState,
};

struct StateCheck {
  std::string key;
  std::string value;
};

// One `at T ...` line of the timeline. Only the fields its kind uses are set.
struct Action {
  ActionKind kind = ActionKind::Match;
  int64_t t_ns = 0;
  int line = 0;
  int64_t number = 0;        // Sensor: the code; AppState: the state; AlertDismiss: the button
  bool flag = false;         // Message: lights the screen; FileSet: post the change
  std::string name;          // AppState/Launch: bundle; Post: notification; PaneSet/FileSet: key;
                             // PaneTap: the row
  host::PValue value;        // PaneSet, FileSet
  std::string notification;  // PaneSet: posted after the write, none when empty
  std::string bytes;         // FileBytes
  std::vector<StateCheck> state;  // ExpectState
};

struct Scenario {
  std::string fileName;
  // The version this parse is for when the file runs once per variant (a `variants` line);
  // empty for a file that runs once, on its own `device` line.
  std::string variant;
  // The phone as the set-up section describes it, with the `file` lines and missing symbols.
  // The settings file and the package's files are added when the scenario runs.
  DeviceConfig device;
  bool installPackage = true;

  // The settings file: either a dictionary (XML, or binary with settings-binary) or raw bytes.
  host::PDict settings;
  bool settingsBinary = false;
  std::optional<std::string> settingsBytes;

  int bootLine = 0;
  std::vector<Action> timeline;  // sorted by time; lines of equal time keep file order
  // A timeline already in time order that readScenario did not hold: `timeline` is empty and the
  // run reads its lines again from the scenario's text as it plays them (see TimelineReader).
  struct Unheld;
  std::shared_ptr<const Unheld> unheld;
  int64_t timelineEnd_ns = 0;  // a parsed timeline's last time, held or not
  // Of an unheld timeline: the `pane set` and `file set` lines of keys that the settings file
  // does not define, which the run warns about before it starts.
  std::vector<Action> unknownKeyWrites;
  std::optional<int64_t> runUntil_ns;
  int runLine = 0;
  std::vector<TraceExpectation> expectations;  // in file order

  // The bytes of the settings file written before boot, or nothing when there is none.
  std::optional<std::string> settingsFile() const;
  // When the run stops: the `run` time, or two seconds after the last timeline line.
  int64_t end_ns() const;
};

// Parses a scenario. `fileName` names the file in messages, and fixture paths are relative to
// its folder. Throws ParseError on any bad input. A file with a `variants` line is parsed for one
// of its versions, `variant`, which a file without that line must leave empty.
Scenario parseScenario(std::string_view text, const std::string& fileName,
                       const std::string& variant = {});

// A file as it runs: once per version of its `variants` line, in that order, or once when it has
// none. Throws the first ParseError of any of them.
std::vector<Scenario> parseScenarios(std::string_view text, const std::string& fileName);

// As parseScenario and parseScenarios, every line checked, but a timeline already in time order
// (as long ones are written) is not held: the run reads it again from `text` as it plays it, so
// that memory does not grow with the file. The text must read the same until the run is over. A
// timeline out of order is held, sorted, as parseScenario holds it; so is every timeline with
// Hold::Always, for what needs the whole timeline (the pictures of a run).
enum class Hold { OutOfOrder, Always };
Scenario readScenario(const std::shared_ptr<ScenarioText>& text, const std::string& fileName,
                      const std::string& variant = {}, Hold hold = Hold::OutOfOrder);
std::vector<Scenario> readScenarios(const std::shared_ptr<ScenarioText>& text,
                                    const std::string& fileName, Hold hold = Hold::OutOfOrder);

// The lines of a scenario's timeline in the order they are played: from `timeline`, or read
// again from the text of an unheld one. The scenario must outlive the reader.
class TimelineReader {
 public:
  explicit TimelineReader(const Scenario& s);
  ~TimelineReader();
  TimelineReader(const TimelineReader&) = delete;
  TimelineReader& operator=(const TimelineReader&) = delete;
  // The next line, valid until the next call; null after the last. Throws ParseError when the
  // text no longer reads as it did when it was checked.
  const Action* next();

 private:
  struct Play;
  const Scenario& s_;
  size_t index_ = 0;
  std::unique_ptr<Play> play_;
  Action current_;
};

// The versions a `variants` line names, without checking anything else; empty without one.
std::vector<std::string> scenarioVariants(std::string_view text);
std::vector<std::string> scenarioVariants(ScenarioText& text);

// Whether a version runs iOS 9's SpringBoard (9.0 and above), as the simulated device decides.
bool runsIos9(const std::string& version);

// Times: a decimal number of seconds ("0.43"), or a number with a unit: s, ms, us, ns
// ("430ms", "2s"). Parsed exactly; a time finer than a nanosecond is refused, not rounded.
struct TimeParse {
  std::optional<int64_t> ns;
  std::string problem;  // why it was refused
};
TimeParse parseTime(std::string_view text);

// A word as a message shows it, quoted: control bytes escaped, a very long word shortened, so
// that garbage input still gives a readable one-line message.
std::string shownWord(std::string_view word);

// Hex digits to bytes ("62706c" -> "bpl"); nothing for an odd count or a non-hex character.
std::optional<std::string> parseHex(std::string_view hex);

}  // namespace sim::scenario
