#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>

#include "host/plist.h"
#include "host/plist_files.h"

namespace host {

namespace {

using plist_detail::isUtf8;
using plist_detail::kMaxDepth;
using plist_detail::PlistPtr;
using plist_detail::utf8SequenceAt;

// Text as libplist can write it: each byte that does not start a well-formed sequence becomes
// U+FFFD, as Foundation does when it decodes bad bytes. libplist turns non-ASCII text into UTF-16
// for binary files and would write unreadable garbage for malformed UTF-8.
std::string asUtf8(const std::string& text) {
  if (isUtf8(text)) return text;
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size();) {
    const size_t n = utf8SequenceAt(text, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

// libplist dates are whole seconds and microseconds since 2001 in 32 bits: dates past 2038
// (or before 1933) are pinned to the nearest one it can hold, and NaN to the reference date.
std::pair<int32_t, int32_t> dateParts(double secondsSince2001) {
  if (std::isnan(secondsSince2001)) return {0, 0};
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  const double clamped = std::clamp(secondsSince2001, kMin, kMax);
  double whole = std::floor(clamped);
  double micro = std::round((clamped - whole) * 1e6);
  if (micro >= 1e6) {
    if (whole < kMax) {
      whole += 1;
      micro = 0;
    } else {
      micro = 999999;
    }
  }
  return {static_cast<int32_t>(whole), static_cast<int32_t>(micro)};
}

plist_t toNode(const PValue& value) {
  return std::visit(
      [](const auto& x) -> plist_t {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, bool>) {
          return plist_new_bool(x ? 1 : 0);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          // Negative numbers go in as their two's-complement bits; libplist writes those as
          // signed 64-bit integers, which is how Foundation stores them.
          return plist_new_uint(static_cast<uint64_t>(x));
        } else if constexpr (std::is_same_v<T, double>) {
          return plist_new_real(x);
        } else if constexpr (std::is_same_v<T, PFloat>) {
          return plist_new_real(static_cast<double>(x.value));
        } else if constexpr (std::is_same_v<T, std::string>) {
          // libplist takes C strings: text stops at an embedded NUL.
          return plist_new_string(asUtf8(x).c_str());
        } else if constexpr (std::is_same_v<T, PData>) {
          static const char kNothing = 0;  // libplist copies from the pointer even for 0 bytes
          return plist_new_data(
              x.bytes.empty() ? &kNothing : reinterpret_cast<const char*>(x.bytes.data()),
              x.bytes.size());
        } else if constexpr (std::is_same_v<T, PDate>) {
          const auto [sec, usec] = dateParts(x.secondsSince2001);
          return plist_new_date(sec, usec);
        } else if constexpr (std::is_same_v<T, std::shared_ptr<const PArray>>) {
          plist_t array = plist_new_array();
          for (const PValue& item : *x) plist_array_append_item(array, toNode(item));
          return array;
        } else {
          static_assert(std::is_same_v<T, std::shared_ptr<const PDict>>);
          plist_t dict = plist_new_dict();
          // The map is sorted and libplist writes keys in insertion order: stable output.
          for (const auto& [key, item] : *x) {
            plist_dict_set_item(dict, asUtf8(key).c_str(), toNode(item));
          }
          return dict;
        }
      },
      value.storage());
}

}  // namespace

std::string toXmlPlist(const PValue& value) {
  PlistPtr root(toNode(value));
  char* out = nullptr;  // libplist leaves it untouched when it fails
  uint32_t length = 0;
  plist_to_xml(root.get(), &out, &length);
  if (out == nullptr) return {};
  std::string xml(out, length);
  plist_to_xml_free(out);
  return xml;
}

namespace {

// Whether text can be written so that the readers take it back unchanged: well-formed UTF-8
// (libplist would write garbage for anything else) without a NUL (it would cut the text there).
// Control characters and noncharacters such as U+0001 and U+FFFE are written as they are, which
// XML 1.0 does not allow, but the readers take them, and a file they accept must stay writable:
// refusing them would refuse every later change to a file holding one.
bool isWritableText(std::string_view text) {
  return text.find('\0') == std::string_view::npos && isUtf8(text);
}

bool holdsOnlyWritableText(const PValue& value) {
  if (const std::string* s = value.string()) return isWritableText(*s);
  if (const PArray* a = value.array())
    return std::all_of(a->begin(), a->end(),
                       [](const PValue& v) { return holdsOnlyWritableText(v); });
  if (const PDict* d = value.dict())
    return std::all_of(d->begin(), d->end(), [](const auto& entry) {
      return isWritableText(entry.first) && holdsOnlyWritableText(entry.second);
    });
  return true;
}

// Whether the value nests no deeper than `levels` (a value that holds nothing is one level).
bool nestsWithin(const PValue& value, size_t levels) {
  if (levels == 0) return false;
  if (const PArray* a = value.array())
    return std::all_of(a->begin(), a->end(),
                       [&](const PValue& v) { return nestsWithin(v, levels - 1); });
  if (const PDict* d = value.dict())
    return std::all_of(d->begin(), d->end(),
                       [&](const auto& entry) { return nestsWithin(entry.second, levels - 1); });
  return true;
}

}  // namespace

XmlFile toXmlPlistFile(const PValue& value, size_t maxBytes) {
  // The text is checked on the value, before libplist sees it: toXmlPlist would quietly replace
  // malformed UTF-8 and cut a string at a NUL.
  if (!holdsOnlyWritableText(value)) return {{}, "invalidText"};
  // The same nesting as the readers take from either form.
  if (!nestsWithin(value, kMaxDepth)) return {{}, "tooDeep"};
  XmlFile file{toXmlPlist(value), {}};
  if (file.xml.empty()) file.problem = "invalidText";
  if (file.xml.size() > std::min(maxBytes, kMaxPlistBytes)) file = {{}, "tooLarge"};
  return file;
}

std::string toBinaryPlist(const PValue& value) {
  PlistPtr root(toNode(value));
  char* out = nullptr;
  uint32_t length = 0;
  plist_to_bin(root.get(), &out, &length);
  if (out == nullptr) return {};
  std::string bin(out, length);
  plist_to_bin_free(out);
  return bin;
}

}  // namespace host
