// A run laid out as lanes of bars, bands and marks on one time axis: the common form of the
// timeline picture (timeline_svg.h) and the Trace Event file (chrome_trace.h). It is built from
// the trace, the timer log and, when known, the scenario's own inputs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/timer_log.h"
#include "host/trace.h"

namespace sim::report {

// One line of the scenario's timeline, as the runner played it.
struct InputMark {
  int64_t t_ns = 0;
  int line = 0;
  std::string what;  // "finger down", "home press", "launch com.apple.mobilesafari"
};

struct ReportInput {
  std::vector<host::TraceRecord> trace;
  std::vector<host::TimerRecord> timers;
  std::vector<InputMark> inputs;
  int64_t end_ns = -1;  // when the run stopped; -1: at the last record
};

// The part of the run to show; both ends included, absent ends are the run's.
struct Window {
  std::optional<int64_t> from_ns;
  std::optional<int64_t> to_ns;
};

enum class Shape {
  Bar,   // something with a duration: a touch, a timer
  Band,  // a state that lasts: screen on, locked, an app in front
  Mark,  // an instant: a press, an action, a record
};

struct Item {
  Shape shape = Shape::Mark;
  int64_t start_ns = 0;
  int64_t end_ns = 0;  // a mark: its start; a bar or band still open at the end: the run's end
  bool open = false;   // still going when the run ended
  std::string kind;    // what it is, for colour and for readers: "touch", "timer", "gesture"…
  std::string label;   // short text shown on or beside it
  std::string state;   // a timer: fired / cancelled / pending; a touch: delivered / ignored
  std::string detail;  // the records it stands for, one a line: the tooltip
};

struct Lane {
  std::string id;     // stable name: "sensor", "timer:tactora9:tapTimerFired:", "screen"…
  std::string title;  // what the reader sees
  std::string group;  // the heading it sits under; the Trace Event file's process
  std::vector<Item> items;
};

struct Timeline {
  int64_t from_ns = 0;
  int64_t to_ns = 0;
  std::vector<Lane> lanes;  // in display order; lanes without items are left out
};

// Every item that shows inside the window, with its real times (a bar reaching out of the
// window keeps them: drawing clips it).
Timeline buildTimeline(const ReportInput& input, const Window& window = {});

}  // namespace sim::report
