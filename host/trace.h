// The trace: what happened on the simulated device, one record per host operation that a plug-in
// invoked with an effect outside itself, plus the device's own visible state changes.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace host {

using Json = nlohmann::ordered_json;

struct TraceRecord {
  int64_t t_ns = 0;  // virtual time
  std::string proc;  // process name
  std::string by;  // the image that invoked the operation, or "device" for the device's own records
  std::string op;  // selector or function name, or "device.<what>" for device records
  Json args = Json::object();
};

class Trace {
 public:
  void add(TraceRecord r) { records_.push_back(std::move(r)); }
  const std::vector<TraceRecord>& records() const { return records_; }
  void clear() { records_.clear(); }

 private:
  std::vector<TraceRecord> records_;
};

// Seconds with the trailing zeros of a nanosecond count dropped: 1630000000 -> "1.63".
std::string formatSeconds(int64_t t_ns);
// One record as readable text: "1.63 SpringBoard tactora9 _menuButtonDown: event={...}".
std::string toText(const TraceRecord& r);
// One record as a JSON Lines object {"t":…,"proc":…,"by":…,"op":…,"args":{…}}.
std::string toJsonLine(const TraceRecord& r);
// A compact, stable text form of a JSON value, used by the text trace and by expectations.
std::string compactText(const Json& v);

}  // namespace host
