/*
 * Reads the scalar pieces of scenario text: UTF-8 validity, digit strings, integers, reals, times
 * and hex, plus the quoted form in which a message shows a word. parseTime first tries
 * plainSeconds, a one-pass reading of bare decimal seconds, and falls back to a full reading with
 * units. Both readings bound the result by kMaxTime_ns.
 */
#include "sim/scenario/values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/plist.h"
#include "sim/scenario/scenario.h"

namespace sim::scenario {

namespace {

// A million seconds (eleven and a half days) of virtual time is far beyond any scenario, and the
// bound keeps every sum of times well inside 64 bits.
constexpr int64_t kMaxTime_ns = int64_t{1'000'000} * 1'000'000'000;

}  // namespace

bool validUtf8(std::string_view s) {
  // Eight bytes at a time while they are all ASCII, as nearly every line is.
  size_t i = 0;
  // Whole 8-byte chunks with no high bit set are skipped; at the first chunk that has one, i stays
  // at that chunk's start, so the byte loop checks it again.
  for (uint64_t chunk; i + sizeof chunk <= s.size(); i += sizeof chunk) {
    std::memcpy(&chunk, s.data() + i, sizeof chunk);
    if (chunk & 0x8080808080808080u) break;
  }
  while (i < s.size()) {
    const unsigned char c = s[i];
    int more = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xe0) == 0xc0) {
      more = 1;
      cp = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      more = 2;
      cp = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      more = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A lead byte needs `more` continuation bytes at i+1 to i+more, so a sequence cut off by the
    // end of the text is invalid.
    if (i + more >= s.size()) return false;
    for (int k = 1; k <= more; ++k) {
      const unsigned char d = s[i + k];
      if ((d & 0xc0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3f);
    }
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Overlong forms are refused: C0 80 decodes to 0, below the two-byte minimum of 0x80. So are
    // values above 0x10FFFF and UTF-16 surrogates.
    if (cp < kMin[more] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
    i += more + 1;
  }
  return true;
}

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<int64_t> parseInt(std::string_view s) {
  int64_t v = 0;
  if (s.empty()) return std::nullopt;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars accepts a leading '-' but not '+' or spaces; trailing text or overflow gives
  // nothing.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> parseReal(std::string_view s) {
  double v = 0;
  if (s.empty()) return std::nullopt;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

bool runsIos9(const std::string& version) { return host::stringFloatValue(version) >= 9.0f; }

namespace {

// Plain seconds within the longest run, as a timeline line nearly always gives them ("12.345"):
// read in one pass. Anything else, errors included, is left to the full reading.
std::optional<int64_t> plainSeconds(std::string_view text) {
  size_t i = 0;
  int64_t whole = 0;
  // At most 7 whole digits and 9 fraction digits are read; longer input leaves i short of the end
  // and goes to the full reading. "12.345" gives whole 12 and frac 345 over 3 places, scaled to
  // 345000000, so 12345000000 ns.
  while (i < text.size() && i < 7 && text[i] >= '0' && text[i] <= '9')
    whole = whole * 10 + (text[i++] - '0');
  if (i == 0) return std::nullopt;
  int64_t frac = 0;
  int places = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && places < 9 && text[i] >= '0' && text[i] <= '9') {
      frac = frac * 10 + (text[i++] - '0');
      ++places;
    }
    // A dot with no digits after it, as in "5.", is left to the full reading, which refuses it
    // because its fraction is empty.
    if (places == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  for (int p = places; p < 9; ++p) frac *= 10;
  const int64_t ns = whole * 1'000'000'000 + frac;
  if (ns > kMaxTime_ns) return std::nullopt;
  return ns;
}

}  // namespace

TimeParse parseTime(std::string_view text) {
  if (const auto ns = plainSeconds(text)) return {ns, {}};
  size_t n = 0;
  while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.')) ++n;
  const std::string_view number = text.substr(0, n);
  const std::string_view unit = text.substr(n);
  int digits = 0;  // decimal places of one nanosecond in the unit
  if (unit.empty() || unit == "s") {
    digits = 9;
  } else if (unit == "ms") {
    digits = 6;
  } else if (unit == "us") {
    digits = 3;
  } else if (unit == "ns") {
    digits = 0;
  } else {
    // A sign is reported only here: "-1" has no leading digits, so the whole text is taken as its
    // unit and matches none.
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
      return {std::nullopt, "times are seconds from boot, never signed"};
    return {std::nullopt, "a time is seconds (0.43) or a number with s, ms, us or ns (430ms)"};
  }
  const size_t dot = number.find('.');
  const std::string_view whole = number.substr(0, dot);
  std::string_view frac =
      dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
  if (!allDigits(whole) || (dot != std::string_view::npos && !allDigits(frac)))
    return {std::nullopt, "a time is seconds (0.43) or a number with s, ms, us or ns (430ms)"};
  while (!frac.empty() && frac.back() == '0') frac.remove_suffix(1);
  if (int(frac.size()) > digits)
    return {std::nullopt, "finer than a nanosecond; times are whole nanoseconds"};
  int64_t scale = 1;
  for (int i = 0; i < digits; ++i) scale *= 10;
  const int64_t limit = kMaxTime_ns / scale;
  int64_t w = 0;
  for (char c : whole) {
    w = w * 10 + (c - '0');
    // w is checked against limit at every digit, so w * scale below stays within kMaxTime_ns and
    // cannot overflow.
    if (w > limit) return {std::nullopt, "beyond the longest run, 1000000 s"};
  }
  int64_t f = 0;
  // The fraction is padded to `digits` places: "1.5us" gives scale 1000, w 1 and f 500, so 1500
  // ns.
  for (int i = 0; i < digits; ++i) f = f * 10 + (i < int(frac.size()) ? frac[i] - '0' : 0);
  const int64_t ns = w * scale + f;
  if (ns > kMaxTime_ns) return {std::nullopt, "beyond the longest run, 1000000 s"};
  return {ns, {}};
}

std::string shownWord(std::string_view word) {
  std::string out = "'";
  size_t n = 0;
  for (unsigned char c : word) {
    // Bytes are counted, not characters: at most 48 are shown, followed by ..., so a word of
    // exactly 48 bytes is shown whole.
    if (++n > 48) {
      out += "...";
      break;
    }
    // Control bytes and DEL become \xNN, so a tab shows as \x09 and the message stays on one line.
    if (c < 0x20 || c == 0x7f) {
      static const char* kHex = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out + "'";
}

std::optional<std::string> parseHex(std::string_view hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += char(hi * 16 + lo);
  }
  return out;
}

}  // namespace sim::scenario
