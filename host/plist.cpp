#include "host/plist.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "host/plist_files.h"

namespace host {

namespace plist_detail {

// The length of the well-formed UTF-8 sequence starting at text[i], or 0 if there is none there
// (stray continuation bytes, overlong forms, surrogates and code points past U+10FFFF included).
size_t utf8SequenceAt(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80;  // bounds of the second byte, which rule out the invalid forms
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

bool isUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = utf8SequenceAt(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace plist_detail

namespace {

using plist_detail::binaryShapeIsSafe;
using plist_detail::isUtf8;
using plist_detail::kMaxDepth;
using plist_detail::PlistPtr;
using plist_detail::xmlShapeIsSafe;

// Settings files are a few kilobytes; this bounds what a hostile file can make us allocate
// (and keeps the length within libplist's 32-bit sizes).
constexpr size_t kMaxInputBytes = kMaxPlistBytes;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// libplist keeps integers as 64 unsigned bits and a width: 8 bytes for values that fit a signed
// 64-bit integer (negative ones included), 16 bytes for unsigned values past INT64_MAX. The width
// is not exposed, but comparing with a fresh 8-byte node is: equal means a signed value.
int64_t integerOf(plist_t node, uint64_t bits) {
  if (bits <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    return static_cast<int64_t>(bits);
  }
  PlistPtr signedForm(plist_new_uint(bits));
  if (signedForm && plist_compare_node_value(node, signedForm.get())) {
    return static_cast<int64_t>(bits);  // two's complement: a negative number
  }
  return std::numeric_limits<int64_t>::max();
}

std::optional<PValue> fromNode(plist_t node, size_t depth) {
  if (node == nullptr || depth > kMaxDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return PValue(b != 0);
    }
    case PLIST_UINT: {
      uint64_t bits = 0;
      plist_get_uint_val(node, &bits);
      return PValue(integerOf(node, bits));
    }
    case PLIST_UID: {
      // Keyed archives store object references as UIDs. Nothing here follows them, and refusing
      // the whole file for one would lose the rest of it, so the index reads as an integer.
      uint64_t uid = 0;
      plist_get_uid_val(node, &uid);
      return PValue(static_cast<int64_t>(
          std::min<uint64_t>(uid, static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return PValue(d);
    }
    case PLIST_STRING: {
      uint64_t length = 0;
      const char* s = plist_get_string_ptr(node, &length);
      std::string text = s ? std::string(s, static_cast<size_t>(length)) : std::string();
      // Foundation refuses a file whose text is not valid in its encoding; so do we, which
      // also means every string we hand out is UTF-8.
      if (!isUtf8(text)) return std::nullopt;
      return PValue(std::move(text));
    }
    case PLIST_KEY: {
      char* key = nullptr;
      plist_get_key_val(node, &key);
      std::unique_ptr<char, FreeDeleter> owned(key);
      std::string text = key ? key : "";
      if (!isUtf8(text)) return std::nullopt;
      return PValue(std::move(text));
    }
    case PLIST_DATA: {
      uint64_t length = 0;
      const char* p = plist_get_data_ptr(node, &length);
      PData data;
      if (p != nullptr && length > 0) data.bytes.assign(p, p + length);
      return PValue(std::move(data));
    }
    case PLIST_DATE: {
      int32_t sec = 0;
      int32_t usec = 0;
      plist_get_date_val(node, &sec, &usec);
      return PValue(PDate{static_cast<double>(sec) + static_cast<double>(usec) / 1e6});
    }
    case PLIST_ARRAY: {
      const uint32_t n = plist_array_get_size(node);
      PArray items;
      items.reserve(n);
      for (uint32_t i = 0; i < n; ++i) {
        auto item = fromNode(plist_array_get_item(node, i), depth + 1);
        if (!item) return std::nullopt;
        items.push_back(std::move(*item));
      }
      return PValue(std::move(items));
    }
    case PLIST_DICT: {
      PDict entries;
      plist_dict_iter raw = nullptr;
      plist_dict_new_iter(node, &raw);
      std::unique_ptr<void, FreeDeleter> iter(raw);
      if (!iter) return std::nullopt;
      for (;;) {
        char* rawKey = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, raw, &rawKey, &value);
        std::unique_ptr<char, FreeDeleter> key(rawKey);
        if (value == nullptr) break;
        if (!key || !isUtf8(key.get())) return std::nullopt;
        auto converted = fromNode(value, depth + 1);
        if (!converted) return std::nullopt;
        // A repeated key: the later entry wins, as it does when libplist reads XML.
        entries.insert_or_assign(std::string(key.get()), std::move(*converted));
      }
      return PValue(std::move(entries));
    }
    default:
      // No other kind reaches a value position in either format; "no value" reads as false.
      return PValue();
  }
}

}  // namespace

std::optional<PValue> parsePlist(const std::string& bytes, size_t maxBytes) {
  if (bytes.empty() || bytes.size() > std::min(maxBytes, kMaxInputBytes)) return std::nullopt;
  const auto length = static_cast<uint32_t>(bytes.size());
  plist_t raw = nullptr;
  // The same test decides which shape check runs and which reader libplist uses, so the check
  // always covers what is actually parsed.
  if (plist_is_binary(bytes.data(), length)) {
    if (!binaryShapeIsSafe(bytes)) return std::nullopt;
    plist_from_bin(bytes.data(), length, &raw);
  } else {
    if (!xmlShapeIsSafe(bytes)) return std::nullopt;
    plist_from_xml(bytes.data(), length, &raw);
  }
  PlistPtr root(raw);
  if (!root) return std::nullopt;
  return fromNode(root.get(), 0);
}

}  // namespace host
