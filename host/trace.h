// The trace: what happened on the simulated device, one record per host operation that a plug-in
// invoked with an effect outside itself, plus the device's own visible state changes.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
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
  // Whether a record of `op` added now would be read by anyone: a sink, or the keep rule. A
  // recorder asks first and builds nothing when the answer is no (most records of a quiet run).
  bool wants(std::string_view op) const {
    if (!sinks_.empty()) return true;
    if (keepNone_) return false;
    return !keepOps_ || keepOps_->count(op) > 0;
  }
  // Whether a record of some op may be read: false, no record need be built at all.
  bool wantsAny() const { return !sinks_.empty() || !keepNone_; }
  // The records kept, in the order they were added.
  const std::vector<TraceRecord>& records() const { return records_; }
  void clear() { records_.clear(); }
  // Lets go of the first `count` records kept, once a reader that goes through them in order is
  // done with them.
  void dropFirst(size_t count);

  // A sink must stay alive until it is removed.
  void addSink(TraceSink& sink) { sinks_.push_back(&sink); }
  void removeSink(TraceSink& sink);

  void keepAll() { rule_ = {}, keepOps_.reset(), keepNone_ = false; }
  void keepNone() { rule_ = {}, keepOps_.reset(), keepNone_ = true; }
  void keepOnly(KeepRule rule) { rule_ = std::move(rule), keepOps_.reset(), keepNone_ = false; }
  // Keeps the records of these ops alone; records of other ops need not even be built.
  void keepOnlyOps(std::set<std::string, std::less<>> ops);

 private:
  std::vector<TraceRecord> records_;
  std::vector<TraceSink*> sinks_;
  KeepRule rule_;  // empty: the choice is keepOps_, then keepNone_
  std::optional<std::set<std::string, std::less<>>> keepOps_;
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
// The same two forms added to `out`, for a writer that reuses one buffer for every record.
void appendText(std::string& out, const TraceRecord& r);
void appendJsonLine(std::string& out, const TraceRecord& r);
// A JSON value as JSON text, as the library's compact dump writes it, added to `out`.
void appendJson(std::string& out, const Json& v);
// A compact, stable text form of a JSON value, used by the text trace and by expectations.
std::string compactText(const Json& v);

}  // namespace host
