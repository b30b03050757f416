#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>

#include "host/plist.h"

namespace host {

// ---------------------------------------------------------------------------------------------
// PValue

bool PValue::isNumber() const {
  return std::holds_alternative<int64_t>(v_) || std::holds_alternative<double>(v_) ||
         std::holds_alternative<PFloat>(v_);
}

const PDict* PValue::dict() const {
  const auto* p = std::get_if<std::shared_ptr<const PDict>>(&v_);
  return p ? p->get() : nullptr;
}

const PArray* PValue::array() const {
  const auto* p = std::get_if<std::shared_ptr<const PArray>>(&v_);
  return p ? p->get() : nullptr;
}

const std::string* PValue::string() const { return std::get_if<std::string>(&v_); }

// Kinds must match: an integer 1 and a real 1.0 are different values, as they are different
// elements in a file. Collections compare by content, not by which shared copy holds it.
bool PValue::operator==(const PValue& o) const {
  if (v_.index() != o.v_.index()) return false;
  if (const PArray* a = array()) return *a == *o.array();
  if (const PDict* d = dict()) return *d == *o.dict();
  return v_ == o.v_;
}

// ---------------------------------------------------------------------------------------------
// Readings

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A double narrowed to float the way the hardware rounds it; a plain cast of a value past the
// float range is undefined behaviour, so those become infinities explicitly.
float narrowToFloat(double d) {
  // Halfway between FLT_MAX and the next power of two: from here on, rounding gives infinity.
  constexpr double kOverflow = 0x1.ffffffp127;
  if (d >= kOverflow) return std::numeric_limits<float>::infinity();
  if (d <= -kOverflow) return -std::numeric_limits<float>::infinity();
  if (d > FLT_MAX) return FLT_MAX;
  if (d < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(d);
}

// Truncation toward zero, saturated at the 32-bit range; NaN reads as 0. A plain cast of an
// out-of-range or NaN real is undefined behaviour.
int32_t realToInt32(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(d);
}

// The leading decimal number of a text as NSString reads it: white space, an optional sign,
// digits, an optional fraction and an optional exponent. Anything after that is ignored, so
// "8.4.1" gives "8.4" and "abc" gives nothing.
std::string_view leadingDecimal(std::string_view text, bool allowFraction) {
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (allowFraction && i < text.size() && text[i] == '.') {
    size_t j = i + 1;
    size_t fraction = 0;
    while (j < text.size() && isDigit(text[j])) ++j, ++fraction;
    if (digits + fraction > 0) {
      i = j;
      digits += fraction;
    }
  }
  if (digits == 0) return {};
  if (allowFraction && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      i = j;
    }
  }
  return text.substr(start, i - start);
}

// Whether a decimal number too large or too small for from_chars is large: its order of
// magnitude is the count of integer digits (or minus the zeros opening the fraction) plus the
// exponent.
bool overflows(std::string_view number) {
  size_t i = 0;
  while (i < number.size() && number[i] == '0') ++i;
  int64_t magnitude = 0;
  while (i < number.size() && isDigit(number[i])) ++i, ++magnitude;
  if (i < number.size() && number[i] == '.') {
    ++i;
    if (magnitude == 0) {
      while (i < number.size() && number[i] == '0') ++i, --magnitude;
    }
    while (i < number.size() && isDigit(number[i])) ++i;
  }
  if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
    ++i;
    const bool negative = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    int64_t exponent = 0;
    while (i < number.size() && isDigit(number[i])) {
      exponent = std::min<int64_t>(exponent * 10 + (number[i] - '0'), int64_t{1} << 40);
      ++i;
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

template <typename Real>
Real stringReal(std::string_view text) {
  std::string_view number = leadingDecimal(text, true);
  if (number.empty()) return 0;
  const bool negative = number.front() == '-';
  // from_chars takes no '+' and is independent of the C locale, unlike strtod.
  if (number.front() == '+' || negative) number.remove_prefix(1);
  Real value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // As strtod does: past the range is infinity, below it zero.
    value = overflows(number) ? std::numeric_limits<Real>::infinity() : Real(0);
  } else if (result.ec != std::errc()) {
    return 0;
  }
  return negative ? -value : value;
}

int32_t stringInt(std::string_view text) {
  const std::string_view number = leadingDecimal(text, false);
  if (number.empty()) return 0;
  const bool negative = number.front() == '-';
  // Accumulate in 64 bits and stop once past the 32-bit range: NSString saturates.
  int64_t magnitude = 0;
  for (char c : number) {
    if (!isDigit(c)) continue;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) break;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// NSString boolValue: after white space, an optional sign and any zeros, the text must go on
// with 'Y', 'y', 'T', 't' or a digit 1-9; the rest of the text does not matter.
bool stringBool(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i == text.size()) return false;
  const char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace

bool boolValue(const PValue& v) {
  return std::visit(
      [](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, bool>)
          return x;
        else if constexpr (std::is_same_v<T, int64_t>)
          return x != 0;
        // NaN is "non-zero" here, as it is for NSNumber.
        else if constexpr (std::is_same_v<T, double>)
          return x != 0;
        else if constexpr (std::is_same_v<T, PFloat>)
          return x.value != 0;
        else if constexpr (std::is_same_v<T, std::string>)
          return stringBool(x);
        else
          return false;
      },
      v.storage());
}

int32_t intValue(const PValue& v) {
  return std::visit(
      [](const auto& x) -> int32_t {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, bool>) return x ? 1 : 0;
        // NSNumber's intValue of a long long keeps the low 32 bits (two's complement), so
        // 2^32 + 5 reads as 5 and 2^31 as INT32_MIN; code written against the phone sees that.
        else if constexpr (std::is_same_v<T, int64_t>)
          return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x)));
        else if constexpr (std::is_same_v<T, double>)
          return realToInt32(x);
        else if constexpr (std::is_same_v<T, PFloat>)
          return realToInt32(x.value);
        else if constexpr (std::is_same_v<T, std::string>)
          return stringInt(x);
        else
          return 0;
      },
      v.storage());
}

float floatValue(const PValue& v) {
  return std::visit(
      [](const auto& x) -> float {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, bool>)
          return x ? 1.0f : 0.0f;
        else if constexpr (std::is_same_v<T, int64_t>)
          return static_cast<float>(x);
        else if constexpr (std::is_same_v<T, double>)
          return narrowToFloat(x);
        else if constexpr (std::is_same_v<T, PFloat>)
          return x.value;
        else if constexpr (std::is_same_v<T, std::string>)
          return stringReal<float>(x);
        else
          return 0.0f;
      },
      v.storage());
}

double doubleValue(const PValue& v) {
  return std::visit(
      [](const auto& x) -> double {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, bool>)
          return x ? 1.0 : 0.0;
        else if constexpr (std::is_same_v<T, int64_t>)
          return static_cast<double>(x);
        else if constexpr (std::is_same_v<T, double>)
          return x;
        else if constexpr (std::is_same_v<T, PFloat>)
          return x.value;
        else if constexpr (std::is_same_v<T, std::string>)
          return stringReal<double>(x);
        else
          return 0.0;
      },
      v.storage());
}

float stringFloatValue(const std::string& text) { return stringReal<float>(text); }

}  // namespace host
