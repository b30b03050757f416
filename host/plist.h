// Property-list values and files, as Foundation presents them to the plug-ins.
// A PValue is an immutable value tree (dictionary, array, string, number, boolean, data, date);
// files are read in XML or binary form and written in XML form, replaced atomically.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace host {

class PValue;
using PArray = std::vector<PValue>;
// Keys keep their sorted order so that output is deterministic.
using PDict = std::map<std::string, PValue>;

struct PData {
  std::vector<uint8_t> bytes;
  bool operator==(const PData&) const = default;
};
struct PDate {
  double secondsSince2001 = 0;  // Core Foundation's absolute time
  bool operator==(const PDate&) const = default;
};

// A 32-bit float number object (what NSNumber numberWithFloat: makes). Stored in files as a real.
struct PFloat {
  float value = 0;
  bool operator==(const PFloat&) const = default;
};

class PValue {
 public:
  using Storage = std::variant<bool, int64_t, double, PFloat, std::string, PData, PDate,
                               std::shared_ptr<const PArray>, std::shared_ptr<const PDict>>;

  PValue() : v_(false) {}
  PValue(bool b) : v_(b) {}
  PValue(int v) : v_(int64_t{v}) {}
  PValue(int64_t v) : v_(v) {}
  PValue(double v) : v_(v) {}
  PValue(PFloat f) : v_(f) {}
  PValue(float f) : v_(PFloat{f}) {}
  PValue(std::string s) : v_(std::move(s)) {}
  PValue(const char* s) : v_(std::string(s)) {}
  PValue(PData d) : v_(std::move(d)) {}
  PValue(PDate d) : v_(d) {}
  PValue(PArray a) : v_(std::make_shared<const PArray>(std::move(a))) {}
  PValue(PDict d) : v_(std::make_shared<const PDict>(std::move(d))) {}

  const Storage& storage() const { return v_; }

  bool isBool() const { return std::holds_alternative<bool>(v_); }
  bool isNumber() const;  // integer, real or 32-bit float (not boolean)
  bool isString() const { return std::holds_alternative<std::string>(v_); }
  const PDict* dict() const;    // null unless a dictionary
  const PArray* array() const;  // null unless an array
  const std::string* string() const;

  bool operator==(const PValue& o) const;

 private:
  Storage v_;
};

// Foundation's NSNumber/NSString conversions. Booleans read as 1 or 0; an integer's boolean
// reading is true when non-zero; the integer reading of a real truncates toward zero and
// saturates at the 32-bit range (NaN reads as 0); strings read their leading number as
// NSString does. Kinds without a reading (data, dates, collections) read as false / 0.
bool boolValue(const PValue& v);
int32_t intValue(const PValue& v);
float floatValue(const PValue& v);
double doubleValue(const PValue& v);

// NSString floatValue: the leading decimal number of the text ("8.4.1" -> 8.4, "abc" -> 0).
float stringFloatValue(const std::string& text);

// The largest property-list file the readers take (settings files are a few kilobytes; this
// bounds what a hostile file can make them allocate).
inline constexpr size_t kMaxPlistBytes = size_t{16} << 20;

// Parse the bytes of a property-list file, XML or binary. Returns nothing for bytes that are
// not a well-formed property list (or are longer than kMaxPlistBytes); never crashes, whatever
// the bytes.
std::optional<PValue> parsePlist(const std::string& bytes);

// The XML form of a property list, as writeToFile: writes it.
std::string toXmlPlist(const PValue& value);

// The XML form of a value for a file, checked against what parsePlist takes back: a file the
// readers would refuse must never be written. `problem` is empty when `xml` may be written;
// otherwise it names why not: "invalidText" (a string or key that is not UTF-8 or holds a NUL),
// "tooLarge" (more than kMaxPlistBytes once written), "tooDeep" (nested past the readers'
// limit). Whatever parsePlist takes from a file, in either form, passes this check.
struct XmlFile {
  std::string xml;
  std::string problem;
};
XmlFile toXmlPlistFile(const PValue& value);
// The binary form (used by fixtures and tests that need a binary settings file).
std::string toBinaryPlist(const PValue& value);

}  // namespace host
