// libplist 2.2 recurses once per nesting level when it reads a binary file and when it frees a
// tree, and it copies an object each time a binary file refers to it. A small hostile file can
// therefore exhaust the stack (a chain of 100 000 nested arrays is under a megabyte) or the
// memory (thirty arrays each naming the next one twice expand to a billion nodes). So before
// libplist sees the bytes, we check their shape ourselves and refuse what could do that.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "host/plist.h"
#include "host/plist_files.h"

namespace host::plist_detail {

namespace {

// Budget for the tree a binary file expands into, counting each reference to a shared object
// again: a fixed cost per node plus its bytes of text or data.
constexpr uint64_t kNodeCost = 32;
constexpr uint64_t kMaxExpandedCost = uint64_t{128} << 20;

uint64_t readBigEndian(const unsigned char* p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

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

}  // namespace host::plist_detail
