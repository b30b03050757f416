// A record's arguments as a recorder writes them, `{{"code", 1}, {"action", "wake"}}`: cheap to
// pass (views of the caller's values), written straight into a trace's text by its writers, and
// made into the record's JSON only when the record is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "host/json_fwd.h"
#include "host/plist.h"

namespace host {

// A 32-bit float argument, written as the shortest decimal that reads back as it (floatAsDouble).
struct TraceFloat {
  float value = 0;
};

// One argument's value. Integers keep their signedness, and a JSON or property-list value is
// referred to, not copied, so that the JSON made from it is the one the value itself would have
// made (a property list as host::toJson makes it).
class TraceValue {
 public:
  TraceValue() : v_(nullptr) {}  // JSON's null
  TraceValue(std::nullptr_t) : v_(nullptr) {}
  TraceValue(bool b) : v_(b) {}
  template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
  TraceValue(I i) {
    if constexpr (std::is_signed_v<I>) {
      v_ = int64_t(i);
    } else {
      v_ = uint64_t(i);
    }
  }
  TraceValue(double d) : v_(d) {}
  TraceValue(const char* s) : v_(std::string_view(s)) {}
  TraceValue(const std::string& s) : v_(std::string_view(s)) {}
  TraceValue(std::string_view s) : v_(s) {}
  TraceValue(const Json& j) : v_(&j) {}
  TraceValue(const PValue& p) : v_(&p) {}
  TraceValue(const PDict& d) : v_(&d) {}
  TraceValue(TraceFloat f) : v_(f) {}

  using Storage = std::variant<std::nullptr_t, bool, int64_t, uint64_t, double, std::string_view,
                               const Json*, const PValue*, const PDict*, TraceFloat>;
  const Storage& storage() const { return v_; }

 private:
  Storage v_;
};

// A key named twice keeps its first value, as a JSON object built by emplacing each would.
struct TraceField {
  std::string_view key;
  TraceValue value;
};

// Valid only for the full expression that names it, like the values it views.
using TraceFields = std::initializer_list<TraceField>;

// The record's arguments as a JSON object, keys in the order given.
Json traceArgs(TraceFields fields);
Json traceArgs(std::span<const TraceField> fields);

// A 32-bit float as the double its shortest decimal text reads back as (0.1f -> 0.1, not
// 0.10000000149...).
double floatAsDouble(float f);

}  // namespace host
