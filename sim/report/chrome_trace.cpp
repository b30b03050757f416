/*
 * Turns a Timeline into a Trace Event Format document. Each distinct lane group becomes a process,
 * numbered by first appearance. Each lane becomes a thread, numbered across the whole document.
 * Both are named by metadata events whose sort indexes keep the timeline's order in the viewer.
 * Marks become thread-scoped instant events, and bars and bands become complete events with a
 * duration. Every event carries the lane id and the item's records in its args.
 */
#include "sim/report/chrome_trace.h"

#include <map>

namespace sim::report {

namespace {
// Microseconds, as the format counts them; fractions keep the nanoseconds.
host::Json micros(int64_t ns) { return double(ns) / 1000.0; }
}  // namespace

std::string renderChromeTrace(const Timeline& tl) {
  host::Json events = host::Json::array();
  std::map<std::string, int> pids;
  int tid = 0;
  for (const Lane& lane : tl.lanes) {
    // emplace keeps the existing pid for a group already seen, and a new group gets the map's size
    // plus one. For example, groups Scenario, Sensor, Sensor, Tactora get pids 1, 2, 2, 3.
    auto [it, added] = pids.emplace(lane.group, int(pids.size()) + 1);
    const int pid = it->second;
    if (added) {
      events.push_back({{"ph", "M"},
                        {"name", "process_name"},
                        {"pid", pid},
                        {"tid", 0},
                        {"args", {{"name", lane.group}}}});
      events.push_back({{"ph", "M"},
                        {"name", "process_sort_index"},
                        {"pid", pid},
                        {"tid", 0},
                        {"args", {{"sort_index", pid}}}});
    }
    // tid counts lanes across all groups rather than per process, so each thread id is unique in
    // the document. Using it as the sort index keeps lanes in timeline order.
    ++tid;
    events.push_back({{"ph", "M"},
                      {"name", "thread_name"},
                      {"pid", pid},
                      {"tid", tid},
                      {"args", {{"name", lane.title.empty() ? lane.id : lane.title}}}});
    events.push_back({{"ph", "M"},
                      {"name", "thread_sort_index"},
                      {"pid", pid},
                      {"tid", tid},
                      {"args", {{"sort_index", tid}}}});
    for (const Item& item : lane.items) {
      host::Json e = host::Json::object();
      e["name"] = item.label.empty() ? item.kind : item.label;
      e["cat"] = item.kind;
      e["pid"] = pid;
      e["tid"] = tid;
      e["ts"] = micros(item.start_ns);
      // Bars and bands both become "X" events whose duration is end minus start. For an open item,
      // that duration runs to the run's end.
      if (item.shape == Shape::Mark) {
        e["ph"] = "i";
        e["s"] = "t";
      } else {
        e["ph"] = "X";
        e["dur"] = micros(item.end_ns - item.start_ns);
      }
      host::Json args = host::Json::object();
      args["lane"] = lane.id;
      if (!item.state.empty()) args["state"] = item.state;
      if (item.open) args["open"] = true;
      args["records"] = item.detail;
      e["args"] = std::move(args);
      events.push_back(std::move(e));
    }
  }
  host::Json doc = host::Json::object();
  doc["traceEvents"] = std::move(events);
  doc["displayTimeUnit"] = "ms";
  // The document is dumped with one-space indentation and a trailing newline.
  return doc.dump(1) + "\n";
}

}  // namespace sim::report
