// The trace: what happened on the simulated device, one record per host operation that a plug-in
// invoked with an effect outside itself, plus the device's own visible state changes.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/json_fwd.h"

namespace host {

struct TraceRecord {
  int64_t t_ns = 0;  // virtual time
  std::string proc;  // process name
  std::string by;  // the image that invoked the operation, or "device" for the device's own records
  std::string op;  // selector or function name, or "device.<what>" for device records
  Json args = Json::object();
};

// Somewhere a record goes the moment it is recorded: an output being written as the run goes.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void record(const TraceRecord& r) = 0;
};

// The records of a run: each is handed to the sinks as it is added, and stays in memory only when
// the keep rule takes it (every record unless told otherwise), so that a long run need not hold
// records nothing will read again.
class Trace {
 public:
  using KeepRule = std::function<bool(const TraceRecord&)>;

  void add(TraceRecord r);
  // The records kept, in the order they were added.
  const std::vector<TraceRecord>& records() const { return records_; }
  void clear() { records_.clear(); }
  // Lets go of the first `count` records kept, once a reader that goes through them in order is
  // done with them.
  void dropFirst(size_t count);

  // A sink must stay alive until it is removed.
  void addSink(TraceSink& sink) { sinks_.push_back(&sink); }
  void removeSink(TraceSink& sink);

  void keepAll() { rule_ = {}, keepNone_ = false; }
  void keepNone() { rule_ = {}, keepNone_ = true; }
  void keepOnly(KeepRule rule) { rule_ = std::move(rule), keepNone_ = false; }

 private:
  std::vector<TraceRecord> records_;
  std::vector<TraceSink*> sinks_;
  KeepRule rule_;  // empty: the choice is keepNone_
  bool keepNone_ = false;
};

// Seconds with the trailing zeros of a nanosecond count dropped: 1630000000 -> "1.63".
std::string formatSeconds(int64_t t_ns);
// Seconds as a JSON number: the value of the text formatSeconds gives.
Json secondsJson(int64_t t_ns);
// One record as readable text: "1.63 SpringBoard tactora9 _menuButtonDown: event={...}".
std::string toText(const TraceRecord& r);
// One record as a JSON Lines object {"t":…,"proc":…,"by":…,"op":…,"args":{…}}.
std::string toJsonLine(const TraceRecord& r);
// A compact, stable text form of a JSON value, used by the text trace and by expectations.
std::string compactText(const Json& v);

}  // namespace host
