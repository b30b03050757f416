// One simulated phone served to the pages of `tactora-sim serve`: the inputs a page sends, each
// played at a virtual time the caller gives; the state a page draws; the recording. It knows no
// wall clock and no HTTP (the server does), so that tests drive it on virtual time alone. Not
// thread-safe: the server takes one call at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/serve/pane_rows.h"
#include "sim/package.h"
#include "sim/scenario/live_run.h"
#include "sim/scenario/scenario.h"

namespace serve {

// An answer to a page: an HTTP status and a JSON body.
struct Answer {
  int status = 200;
  std::string body;
};

// The set-up a session starts from: the scenario `text` (empty: a fresh phone) named `name`, on
// `variant` when given (a version; a file with a `variants` line must name it, and without one
// the file's first variant is taken; a file without that line gets that version). Its timeline
// plays as the session's clock reaches it. Throws sim::scenario::ParseError.
sim::scenario::Scenario setupScenario(std::string_view text, const std::string& name,
                                      const std::string& variant);

class Session {
 public:
  // Boots the phone of `setup` with `package`. Throws when it cannot boot.
  Session(const sim::scenario::Scenario& setup, const sim::Package& package);

  // Runs the phone up to `t_ns`: timers fire on time between inputs.
  void advanceTo(int64_t t_ns);

  // One input, as a page sends it: a JSON object {"input": NAME, ...} (see docs/serve.md), played
  // at `t_ns` (or now, when the phone is already later). A request that is not one changes
  // nothing and is answered 400 with the reason; on a crashed phone, 409.
  Answer input(std::string_view body, int64_t t_ns);

  // What a page draws, as JSON: the time, the device's state, what Tactora recognised and did,
  // the vibrations played, the quick-unlock window, the pane's rows, the recent records.
  std::string stateJson();
  // The timeline picture of the last `seconds` (as `--timeline` draws it).
  std::string timelineSvg(double seconds);
  // The session so far as a scenario file, ending now.
  std::string recording() const { return run_.recordingText(); }
  // The trace so far, as JSON Lines.
  std::string traceJsonLines();

  sim::scenario::LiveRun& run() { return run_; }

 private:
  Answer play(sim::scenario::Action a, int64_t t_ns);

  sim::scenario::LiveRun run_;
  PaneRows pane_;
  // The gestures read from the timeline, rebuilt when the trace or the timers have changed.
  std::string gesturesKey_;
  host::Json gestures_ = host::Json::array();
};

}  // namespace serve
