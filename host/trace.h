// The trace: what happened on the simulated device, one record per host operation that a plug-in
// invoked with an effect outside itself, plus the device's own visible state changes.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/json_fwd.h"
#include "host/trace_fields.h"

namespace host {

struct TraceRecord {
  int64_t t_ns = 0;  // virtual time
  std::string proc;  // process name
  std::string by;  // the image that invoked the operation, or "device" for the device's own records
  std::string op;  // selector or function name, or "device.<what>" for device records
  Json args = Json::object();
};

// A record as it is made, before anyone keeps it: views of the recorder's values, the arguments
// either as the recorder's fields or as a made record's JSON. Valid for the call it is given to.
struct TraceRecordView {
  TraceRecordView(const TraceRecord& r)
      : t_ns(r.t_ns), proc(r.proc), by(r.by), op(r.op), args(&r.args) {}
  TraceRecordView(int64_t t, std::string_view proc, std::string_view by, std::string_view op,
                  std::span<const TraceField> fields)
      : t_ns(t), proc(proc), by(by), op(op), fields(fields) {}

  int64_t t_ns = 0;
  std::string_view proc, by, op;
  std::span<const TraceField> fields;  // when `args` is null
  const Json* args = nullptr;
};

// The record a view shows, arguments made into JSON, for a reader that keeps it.
TraceRecord toRecord(const TraceRecordView& r);

// Somewhere a record goes the moment it is recorded: an output being written as the run goes.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void record(const TraceRecord& r) = 0;
  // The record as it is made. A sink that only writes records out takes them here and need not
  // have a TraceRecord (and its JSON) made for each; by default one is made for record().
  virtual void recordMade(const TraceRecordView& r) { record(toRecord(r)); }
};

// The records of a run: each is handed to the sinks as it is added, and stays in memory only when
// the keep rule takes it (every record unless told otherwise), so that a long run need not hold
// records nothing will read again.
class Trace {
 public:
  using KeepRule = std::function<bool(const TraceRecord&)>;

  void add(TraceRecord r);
  // A record made from its recorder's values: the sinks see it as it is, and it is made into a
  // TraceRecord only when the keep rule takes it.
  void add(const TraceRecordView& r);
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
std::string toText(const TraceRecordView& r);
// One record as a JSON Lines object {"t":…,"proc":…,"by":…,"op":…,"args":{…}}.
std::string toJsonLine(const TraceRecordView& r);
// The same two forms added to `out`, for a writer that reuses one buffer for every record.
void appendText(std::string& out, const TraceRecordView& r);
void appendJsonLine(std::string& out, const TraceRecordView& r);
inline std::string toText(const TraceRecord& r) { return toText(TraceRecordView(r)); }
inline std::string toJsonLine(const TraceRecord& r) { return toJsonLine(TraceRecordView(r)); }
inline void appendText(std::string& out, const TraceRecord& r) {
  appendText(out, TraceRecordView(r));
}
inline void appendJsonLine(std::string& out, const TraceRecord& r) {
  appendJsonLine(out, TraceRecordView(r));
}
// A JSON value as JSON text, as the library's compact dump writes it, added to `out`.
void appendJson(std::string& out, const Json& v);
// A compact, stable text form of a JSON value, used by the text trace and by expectations.
std::string compactText(const Json& v);

}  // namespace host
