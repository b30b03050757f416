/*
 * Turns a page's requests into timeline actions played on a live run, and sums up the run's state
 * for the page to draw. A request body is parsed as JSON, and its "input" is looked up in a static
 * table of input kinds. Its fields are checked against that kind's list, then the kind's line
 * function builds an Action, which play() stamps with the time and hands to the run. stateJson()
 * reads the device's trace and timers on every call, but rebuilds the gesture summary only when a
 * key made from their counts changes. Crashes are caught in advanceTo() and play(), and every
 * later input is answered 409.
 */
#include "cli/serve/session.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

#include "host/crash.h"
#include "sim/report/run_report.h"
#include "sim/report/scenario_inputs.h"
#include "sim/report/timeline_svg.h"
#include "sim/scenario/scenario_writer.h"

namespace serve {

namespace {

using sim::scenario::Action;
using sim::scenario::ActionKind;

// Every refusal body is {"error": problem}; this file uses 400 for a bad request and 409 for a
// crashed phone.
Answer refused(int status, const std::string& problem) {
  return {status, host::Json{{"error", problem}}.dump()};
}

// A bundle identifier as SpringBoard takes one: letters, digits, dots and hyphens.
bool bundleId(const std::string& id) {
  // Empty ids and ids over 155 characters are refused before the character check:
  // "com.apple.mobilesafari" passes, while "com.apple app" fails on its space.
  if (id.empty() || id.size() > 155) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
  });
}

// The inputs a page can send, each with the fields it takes besides "input", and how it becomes
// a timeline line. `problem` is set when a field's value is not one the input takes.
struct InputKind {
  // input() refuses a request that lacks any of these, or that carries any field besides these and
  // "input".
  std::vector<std::string> fields;
  // May return an Action while also setting problem; input() then discards the Action and answers
  // 400.
  std::function<Action(const host::Json&, const PaneRows&, std::string& problem)> line;
};

// Only the kind is set; play() stamps t_ns later.
Action kindOnly(ActionKind kind) {
  Action a;
  a.kind = kind;
  return a;
}

// "down": true presses, false releases.
InputKind upDown(ActionKind down, ActionKind up) {
  // input() has already checked that "down" is present. Any value that is not true picks the
  // release, but a non-boolean also sets problem, so that request is refused.
  return {{"down"}, [down, up](const host::Json& j, const PaneRows&, std::string& problem) {
            if (!j["down"].is_boolean()) problem = "'down' must be true or false";
            return kindOnly(j["down"] == true ? down : up);
          }};
}

InputKind plain(ActionKind kind) {
  return {{}, [kind](const host::Json&, const PaneRows&, std::string&) { return kindOnly(kind); }};
}

// Built once, on first use; std::map keeps the names sorted, so inputNames() lists them
// alphabetically.
const std::map<std::string, InputKind>& inputKinds() {
  static const std::map<std::string, InputKind> kinds = {
      {"finger", upDown(ActionKind::FingerDown, ActionKind::FingerUp)},
      {"home", upDown(ActionKind::HomeDown, ActionKind::HomeUp)},
      {"lock", upDown(ActionKind::LockDown, ActionKind::LockUp)},
      {"message",
       {{},
        [](const host::Json&, const PaneRows&, std::string&) {
          Action a = kindOnly(ActionKind::Message);
          a.flag = true;  // lights the screen, as a message does
          return a;
        }}},
      {"screen-off", plain(ActionKind::ScreenOff)},
      {"control-center", plain(ActionKind::ControlCenter)},
      {"match", plain(ActionKind::Match)},
      {"launch",
       {{"app"},
        [](const host::Json& j, const PaneRows&, std::string& problem) {
          Action a = kindOnly(ActionKind::Launch);
          // A non-string "app" leaves name empty, which bundleId() refuses, so one message covers
          // both cases.
          if (j["app"].is_string()) a.name = j["app"];
          if (!bundleId(a.name))
            problem = "'app' must be a bundle identifier (letters, digits, '.', '-')";
          return a;
        }}},
      {"setting",
       {{"key", "value"},
        [](const host::Json& j, const PaneRows& pane, std::string& problem) {
          Action a = kindOnly(ActionKind::PaneSet);
          // Returning early keeps a non-string key away from the pane.
          if (!j["key"].is_string()) {
            problem = "'key' must be a settings key";
            return a;
          }
          a.name = j["key"];
          // Through the pane's own row, which posts the change as every row of the pane does.
          a.notification = sim::scenario::kSettingsChanged;
          // The pane judges the value for this key; when it gives nothing back, a.value keeps its
          // default.
          if (auto v = pane.value(a.name, j["value"], problem)) a.value = *v;
          return a;
        }}},
  };
  return kinds;
}

// Gives, for example, "control-center, finger, home, launch, ..." in map order.
std::string inputNames() {
  std::string names;
  for (const auto& [name, kind] : inputKinds()) names += (names.empty() ? "" : ", ") + name;
  return names;
}

bool vibrationPlayed(const host::TraceRecord& r) {
  // rfind(prefix, 0) == 0 is a prefix test, so every op beginning with AudioServicesPlay counts.
  return r.op == "FigVibratorPlayVibrationWithDictionary" ||
         r.op.rfind("AudioServicesPlay", 0) == 0;
}

// SpringBoard's records a person follows; the rest is in the timeline.
bool worthShowing(const host::TraceRecord& r) {
  static const std::vector<std::string> quiet = {
      "device.started",         "device.imageLoaded",        "device.sensorEvent",
      "device.fingerDetection", "device.matching",           "device.reachabilityTrigger",
      "device.paneShown",       "device.reachabilityEnabled"};
  // Only "device." records outside the quiet list pass; stateJson() strips that 7-character prefix
  // from them.
  return r.op.rfind("device.", 0) == 0 &&
         std::find(quiet.begin(), quiet.end(), r.op) == quiet.end();
}

}  // namespace

sim::scenario::Scenario setupScenario(std::string_view text, const std::string& name,
                                      const std::string& variant) {
  // An empty text becomes a single boot line, so a session with no file still boots a fresh phone.
  if (text.empty()) text = "boot\n";
  const std::vector<std::string> variants = sim::scenario::scenarioVariants(text);
  // With a variants line, the given variant selects the scenario, or the first one when none is
  // given; without that line, the given version simply overwrites the parsed one.
  if (!variants.empty())
    return sim::scenario::parseScenario(text, name, variant.empty() ? variants[0] : variant);
  sim::scenario::Scenario s = sim::scenario::parseScenario(text, name);
  if (!variant.empty()) s.device.info.systemVersion = variant;
  return s;
}

// Both members are built from the same setup and package, run_ first as declared.
Session::Session(const sim::scenario::Scenario& setup, const sim::Package& package)
    : run_(setup, package), pane_(setup, package) {}

void Session::advanceTo(int64_t t_ns) {
  try {
    // A crash is swallowed so the server keeps running; play() checks crashed() before every later
    // input.
    run_.advanceTo(t_ns);
  } catch (const host::ProcessCrashed&) {
    // Kept by the run (crashed()); the page shows it.
  }
}

Answer Session::input(std::string_view body, int64_t t_ns) {
  // With no callback and exceptions off, malformed JSON yields a discarded value instead of
  // throwing.
  const host::Json j = host::Json::parse(body, nullptr, false);
  if (j.is_discarded()) return refused(400, "the request is not JSON");
  if (!j.is_object() || !j.contains("input") || !j["input"].is_string())
    return refused(
        400, "the request must be a JSON object with \"input\" naming one of: " + inputNames());
  const std::string name = j["input"];
  auto kind = inputKinds().find(name);
  if (kind == inputKinds().end())
    return refused(400, "unknown input '" + name + "' (inputs: " + inputNames() + ")");
  const auto& fields = kind->second.fields;
  // For example, {"input":"home","down":true,"x":1} is refused because of "x".
  for (const auto& [field, value] : j.items()) {
    if (field != "input" && std::find(fields.begin(), fields.end(), field) == fields.end())
      return refused(400, "input '" + name + "' takes no field '" + field + "'");
  }
  // After both checks, the line function can read every listed field without testing for its
  // presence.
  for (const auto& field : fields)
    if (!j.contains(field)) return refused(400, "input '" + name + "' needs '" + field + "'");
  std::string problem;
  Action a = kind->second.line(j, pane_, problem);
  if (!problem.empty()) return refused(400, problem);
  return play(std::move(a), t_ns);
}

Answer Session::play(Action a, int64_t t_ns) {
  // A phone that crashed earlier takes no more inputs.
  if (!run_.crashed().empty()) return refused(409, "the phone crashed: " + run_.crashed());
  a.t_ns = t_ns;
  try {
    run_.play(a);
  } catch (const host::ProcessCrashed&) {
    return refused(409, "the phone crashed: " + run_.crashed());
  }
  // The reply is built from the run's own record of the action, so the page sees the time it was
  // actually played at, as "at <time> <line>".
  const Action& played = run_.played().back();
  return {200, host::Json{{"ok", true},
                          {"line", "at " + host::formatSeconds(played.t_ns) + " " +
                                       sim::scenario::actionLine(played)}}
                   .dump()};
}

std::string Session::stateJson() {
  sim::Device& device = run_.device();
  const int64_t now = run_.now_ns();
  const auto& trace = device.world().trace().records();
  const auto& timers = device.world().timers().records();

  int vibrations = 0;
  host::Json recent = host::Json::array();
  for (const auto& r : trace) {
    // Counts across the whole trace on every call, not just new records.
    vibrations += vibrationPlayed(r);
    if (worthShowing(r)) {
      std::string line = host::formatSeconds(r.t_ns) + " " + r.op.substr(7);
      if (!r.args.empty()) line += " " + host::compactText(r.args);
      recent.push_back(line);
    }
  }
  // Keeps only the last 8 lines: with 11 matches, the first 3 are dropped.
  if (recent.size() > 8) recent.erase(recent.begin(), recent.end() - 8);

  // Counting ended timers lets the key change when a timer finishes, even if no record is added.
  size_t ended = 0;
  host::Json window = nullptr;
  for (const auto& t : timers) {
    ended += t.end != host::TimerEnd::Pending;
    // Seconds left on a pending quick-unlock timer; null when none is pending, and the last
    // pending one wins if there are several.
    if (t.end == host::TimerEnd::Pending && t.selector == "sleepQuickUnlockFired:")
      window = double(t.due_ns() - now) / 1e9;
  }
  // The key is the record and timer counts plus the ended timers, e.g. "120:7:5"; an unchanged key
  // skips rebuilding the timeline on each poll.
  const std::string key = std::to_string(trace.size()) + ":" + std::to_string(timers.size()) + ":" +
                          std::to_string(ended);
  if (key != gesturesKey_) {
    sim::report::ReportInput in{trace, timers, sim::report::scenarioInputs(run_.recording()), now};
    gestures_ = host::Json::array();
    for (const auto& line : sim::report::gestureSummary(sim::report::buildTimeline(in)))
      gestures_.push_back(line);
    gesturesKey_ = key;
  }

  host::Json out = {{"t", double(now) / 1e9},
                    {"time", host::formatSeconds(now)},
                    {"version", device.config().info.systemVersion},
                    {"passcode", device.config().passcodeLocked},
                    {"device", device.stateJson()},
                    {"crashed", run_.crashed()},
                    {"gestures", gestures_},
                    {"vibrations", vibrations},
                    {"quickUnlockLeft", window},
                    {"recent", recent},
                    {"lines", run_.played().size()},
                    {"records", trace.size()},
                    {"pane", pane_.installed()},
                    {"settings", pane_.rows(device.world().root())}};
  return out.dump();
}

std::string Session::timelineSvg(double seconds) {
  sim::Device& device = run_.device();
  const int64_t now = run_.now_ns();
  sim::report::ReportInput in{device.world().trace().records(), device.world().timers().records(),
                              sim::report::scenarioInputs(run_.recording()), now};
  sim::report::Window w;
  // Clamped at zero: at now = 3 s, asking for 10 s draws 0 to 3 s.
  w.from_ns = std::max<int64_t>(0, now - int64_t(seconds * 1e9));
  w.to_ns = now;
  return sim::report::renderTimelineSvg(sim::report::buildTimeline(in, w));
}

std::string Session::traceJsonLines() {
  std::string out;
  // One JSON object per record, each ending with a newline.
  for (const auto& r : run_.device().world().trace().records()) out += host::toJsonLine(r) + "\n";
  return out;
}

}  // namespace serve
