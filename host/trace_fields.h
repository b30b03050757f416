// A record's arguments as a recorder writes them, `{{"code", 1}, {"action", "wake"}}`: cheap to
// pass (views of the caller's values), and made into the record's JSON only when the record is
// read by someone, so that a run nobody watches builds none.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "host/json_fwd.h"

namespace host {

// One argument's value. Integers keep their signedness and a JSON value is referred to, not
// copied, so that the JSON made from it is the one the value itself would have made.
class TraceValue {
 public:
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
  TraceValue(const Json& j) : v_(&j) {}

  using Storage = std::variant<bool, int64_t, uint64_t, double, std::string_view, const Json*>;
  const Storage& storage() const { return v_; }

 private:
  Storage v_;
};

struct TraceField {
  std::string_view key;
  TraceValue value;
};

// Valid only for the full expression that names it, like the values it views.
using TraceFields = std::initializer_list<TraceField>;

// The record's arguments as a JSON object, keys in the order given.
Json traceArgs(TraceFields fields);

}  // namespace host
