#include "host/plist.h"

#include <plist/plist.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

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

// ---------------------------------------------------------------------------------------------
// Reading files
//
// libplist 2.2 recurses once per nesting level when it reads a binary file and when it frees a
// tree, and it copies an object each time a binary file refers to it. A small hostile file can
// therefore exhaust the stack (a chain of 100 000 nested arrays is under a megabyte) or the
// memory (thirty arrays each naming the next one twice expand to a billion nodes). So before
// libplist sees the bytes, we check their shape ourselves and refuse what could do that.

namespace {

// Settings files are a few kilobytes; this bounds what a hostile file can make us allocate
// (and keeps the length within libplist's 32-bit sizes).
constexpr size_t kMaxInputBytes = kMaxPlistBytes;
// Real property lists nest a handful of levels; this keeps every recursion short.
constexpr size_t kMaxDepth = 256;
// Budget for the tree a binary file expands into, counting each reference to a shared object
// again: a fixed cost per node plus its bytes of text or data.
constexpr uint64_t kNodeCost = 32;
constexpr uint64_t kMaxExpandedCost = uint64_t{128} << 20;

uint64_t readBigEndian(const unsigned char* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

// Walks the object graph of a binary property list the way libplist will, and answers whether
// it is a finite tree (no cycles) within kMaxDepth and kMaxExpandedCost. It is stricter than the
// format needs in places (sizes must be 1, 2, 3, 4 or 8 bytes; every object must lie between the
// header and the offset table): anything we are unsure of is refused rather than handed on.
bool binaryShapeIsSafe(std::string_view bytes) {
  constexpr size_t kHeader = 8;
  constexpr size_t kTrailer = 32;
  if (bytes.size() < kHeader + kTrailer) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t trailerStart = bytes.size() - kTrailer;
  const unsigned char* t = b + trailerStart;
  const size_t offsetSize = t[6];
  const size_t refSize = t[7];
  const uint64_t numObjects = readBigEndian(t + 8, 8);
  const uint64_t top = readBigEndian(t + 16, 8);
  const uint64_t tableOffset = readBigEndian(t + 24, 8);
  // Writers use the fewest bytes that hold the largest offset or reference, so any file of 64 KiB
  // or more has 3-byte offsets. libplist decodes widths 1, 2, 3, 4 and 8 as big-endian numbers
  // and reads a single byte for any other width, where our reading would differ: those stay
  // refused.
  auto validSize = [](size_t n) { return n == 1 || n == 2 || n == 3 || n == 4 || n == 8; };
  if (!validSize(offsetSize) || !validSize(refSize)) return false;
  if (tableOffset < kHeader || tableOffset > trailerStart) return false;
  if (numObjects == 0 || numObjects > (trailerStart - tableOffset) / offsetSize) return false;
  if (top >= numObjects) return false;
  const size_t objectsEnd = static_cast<size_t>(tableOffset);

  struct Object {
    unsigned type = 0;     // the marker's high four bits
    size_t bodyAt = 0;     // where references, or the bytes of text or data, start
    uint64_t count = 0;    // the count the marker gives
    uint64_t refs = 0;     // how many references a collection holds
    uint64_t ownCost = 0;  // cost of the node itself
    bool isDict() const { return type == 0xD; }
  };
  auto describe = [&](uint64_t index, Object& o) -> bool {
    const size_t off =
        static_cast<size_t>(readBigEndian(b + tableOffset + index * offsetSize, offsetSize));
    if (off < kHeader || off >= objectsEnd) return false;
    const unsigned type = b[off] >> 4;
    uint64_t count = b[off] & 0xF;
    size_t header = 1;
    // For booleans, numbers, dates and UIDs the low bits give a size, not a count.
    const bool hasCount = type != 0x0 && type != 0x1 && type != 0x2 && type != 0x3 && type != 0x8;
    if (hasCount && count == 0xF) {
      // Long counts follow as an integer object: marker 0x1n, then 2^n bytes.
      if (off + 1 >= objectsEnd || (b[off + 1] >> 4) != 0x1) return false;
      const unsigned power = b[off + 1] & 0xF;
      if (power > 3) return false;
      const size_t width = size_t{1} << power;
      if (width > objectsEnd - off - 2) return false;
      count = readBigEndian(b + off + 2, width);
      header = 2 + width;
    }
    const size_t room = objectsEnd - off - header;
    o = Object{type, off + header, count, 0, kNodeCost};
    switch (type) {
      case 0xA:  // array
      case 0xB:  // ordered set
      case 0xC:  // set
        if (count > room / refSize) return false;
        o.refs = count;
        break;
      case 0xD:  // dictionary: the keys' references, then the values'
        if (count > room / refSize / 2) return false;
        o.refs = count * 2;
        break;
      case 0x4:  // data
      case 0x5:  // ASCII text
        if (count > room) return false;
        o.ownCost += count;
        break;
      case 0x6:  // UTF-16 text
        if (count > room / 2) return false;
        o.ownCost += count * 2;
        break;
      default:  // scalars of fixed size, checked by libplist
        break;
    }
    return true;
  };

  // libplist aborts on a dictionary key that holds a NUL (it asserts that the key's length is
  // its C-string length), and reads a key of another kind in ways we have not checked: keys
  // must be text, free of NULs, and UTF-16 keys well-formed, since they are converted to UTF-8.
  auto keyIsSafe = [&](uint64_t index) -> bool {
    Object key;
    if (!describe(index, key)) return false;
    const unsigned char* body = b + key.bodyAt;
    if (key.type == 0x5) {
      return std::memchr(body, 0, static_cast<size_t>(key.count)) == nullptr;
    }
    if (key.type != 0x6) return false;
    for (uint64_t i = 0; i < key.count; ++i) {
      const unsigned unit = readBigEndian(body + 2 * i, 2);
      if (unit == 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
      if (unit >= 0xD800 && unit <= 0xDBFF) {  // must be followed by a low surrogate
        if (++i == key.count) return false;
        const unsigned low = readBigEndian(body + 2 * i, 2);
        if (low < 0xDC00 || low > 0xDFFF) return false;
      }
    }
    return true;
  };

  // Depth-first, without recursion. cost[i] is 0 while unvisited, kOpen while object i is on the
  // path being walked (meeting it again means a cycle), and its expanded cost once finished.
  constexpr uint32_t kOpen = std::numeric_limits<uint32_t>::max();
  static_assert(kMaxExpandedCost < kOpen);
  std::vector<uint32_t> cost(static_cast<size_t>(numObjects), 0);
  struct Frame {
    uint64_t index;
    Object object;
    uint64_t next = 0;  // next reference to follow
    uint64_t total = 0;
  };
  std::vector<Frame> path;
  auto enter = [&](uint64_t index) -> bool {
    if (path.size() >= kMaxDepth) return false;
    Frame f{index, {}, 0, 0};
    if (!describe(index, f.object)) return false;
    f.total = f.object.ownCost;
    cost[index] = kOpen;
    path.push_back(f);
    return true;
  };
  if (!enter(top)) return false;
  while (!path.empty()) {
    Frame& f = path.back();
    if (f.next < f.object.refs) {
      const bool isKey = f.object.isDict() && f.next < f.object.refs / 2;
      const uint64_t child = readBigEndian(b + f.object.bodyAt + f.next * refSize, refSize);
      ++f.next;
      if (child >= numObjects || cost[child] == kOpen) return false;
      if (isKey && !keyIsSafe(child)) return false;
      if (cost[child] != 0) {
        f.total += cost[child];
        if (f.total > kMaxExpandedCost) return false;
        continue;
      }
      if (!enter(child)) return false;
      continue;
    }
    if (f.total > kMaxExpandedCost) return false;
    const uint64_t index = f.index;
    const uint64_t total = f.total;
    cost[index] = static_cast<uint32_t>(total);
    path.pop_back();
    if (!path.empty()) {
      path.back().total += total;
      if (path.back().total > kMaxExpandedCost) return false;
    }
  }
  return true;
}

// An upper bound of the nesting libplist will build from XML text. A small tokenizer follows
// elements (each end tag must close the element it names), comments, CDATA sections, processing
// instructions and declarations. Where another reading of the bytes could find different
// elements (an internal DTD subset; '<' or '>' inside quotes in a tag) the text is refused, so
// that our count cannot fall short of the parser's. A parser that ended a comment, CDATA section
// or processing instruction sooner than we do could see elements inside it, so each '<' there
// counts too, against a separate allowance: text such as markup kept in a CDATA string is fine.
bool xmlShapeIsSafe(std::string_view text) {
  // XML allows no NUL character, and libplist aborts on a key that holds one.
  if (text.find('\0') != std::string_view::npos) return false;
  constexpr size_t kMaxHiddenTags = 1024;
  constexpr std::string_view kNameEnd = " \t\r\n/>";
  std::vector<std::string_view> elements;
  size_t hidden = 0;
  size_t i = 0;
  // Skips an opaque region up to `end`, counting the '<' in it.
  auto skipPast = [&](size_t from, std::string_view end) -> bool {
    const size_t at = text.find(end, from);
    if (at == std::string_view::npos) return false;
    for (size_t j = from; j < at; ++j) hidden += text[j] == '<';
    i = at + end.size();
    return hidden <= kMaxHiddenTags;
  };
  // The position of the '>' that ends a tag or declaration, honouring quotes.
  auto tagEnd = [&](size_t from) -> size_t {
    char quote = 0;
    for (size_t j = from; j < text.size(); ++j) {
      const char c = text[j];
      if (quote != 0) {
        if (c == quote) {
          quote = 0;
        } else if (c == '<' || c == '>') {
          return std::string_view::npos;
        }
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        return j;
      } else if (c == '<' || c == '[') {
        return std::string_view::npos;
      }
    }
    return std::string_view::npos;
  };
  auto nameAt = [&](size_t from) {
    const size_t stop = std::min(text.find_first_of(kNameEnd, from), text.size());
    return text.substr(from, stop - from);
  };
  while (i < text.size()) {
    const size_t lt = text.find('<', i);
    if (lt == std::string_view::npos) break;
    const std::string_view rest = text.substr(lt);
    if (rest.starts_with("<!--")) {
      if (!skipPast(lt + 4, "-->")) return false;
    } else if (rest.starts_with("<![CDATA[")) {
      if (!skipPast(lt + 9, "]]>")) return false;
    } else if (rest.starts_with("<?")) {
      if (!skipPast(lt + 2, "?>")) return false;
    } else if (rest.starts_with("<!")) {
      const size_t end = tagEnd(lt + 2);
      if (end == std::string_view::npos) return false;
      i = end + 1;
    } else if (rest.starts_with("</")) {
      const size_t end = tagEnd(lt + 2);
      if (end == std::string_view::npos || elements.empty() || nameAt(lt + 2) != elements.back()) {
        return false;
      }
      elements.pop_back();
      i = end + 1;
    } else {
      const size_t end = tagEnd(lt + 1);
      const std::string_view name = nameAt(lt + 1);
      if (end == std::string_view::npos || name.empty()) return false;
      if (text[end - 1] != '/') {
        elements.push_back(name);
        // The plist element comes on top of the value's own levels, which are bounded as in a
        // binary file: a value either form holds, the other holds too.
        if (elements.size() > kMaxDepth + 1) return false;
      }
      i = end + 1;
    }
  }
  // An element left open means the text was cut short; libplist would take what it had.
  return elements.empty();
}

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

// libplist frees a whole tree when it goes out of scope, whatever happens in between.
struct PlistDeleter {
  void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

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

// ---------------------------------------------------------------------------------------------
// Writing files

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

std::optional<PValue> parsePlist(const std::string& bytes) {
  if (bytes.empty() || bytes.size() > kMaxInputBytes) return std::nullopt;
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

XmlFile toXmlPlistFile(const PValue& value) {
  // The text is checked on the value, before libplist sees it: toXmlPlist would quietly replace
  // malformed UTF-8 and cut a string at a NUL.
  if (!holdsOnlyWritableText(value)) return {{}, "invalidText"};
  // The same nesting as the readers take from either form.
  if (!nestsWithin(value, kMaxDepth)) return {{}, "tooDeep"};
  XmlFile file{toXmlPlist(value), {}};
  if (file.xml.empty()) file.problem = "invalidText";
  if (file.xml.size() > kMaxPlistBytes) file = {{}, "tooLarge"};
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
