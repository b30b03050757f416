/*
 * Splits a scenario line into words and keeps its buffers between lines, so read can be called
 * again without clearing them. A plain word is a view into the line's text. A word holding a quote
 * or a `$` token is resolved into a string taken from copy_, and its view points there instead.
 * is, word, time, typedValue and hexBytes read the words by index. Every error goes through fail,
 * which throws ParseError carrying the file, the line number and any variant mark.
 */
#include "sim/scenario/parse/line.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#include "sim/scenario/scenario.h"
#include "sim/scenario/values.h"

namespace sim::scenario {

namespace {

// What a character is to the splitting of a line, looked up rather than worked out at each one.
enum CharKind : uint8_t { kPlain, kBlank, kSpecial /* '"' or '$': the word needs resolving */ };
const std::array<CharKind, 256> kCharKinds = [] {
  std::array<CharKind, 256> kinds{};
  for (int c = 0; c < 256; ++c) kinds[size_t(c)] = isSpace(char(c)) ? kBlank : kPlain;
  kinds['"'] = kinds['$'] = kSpecial;
  return kinds;
}();

// The cast to unsigned char keeps bytes above 127 from giving a negative index.
CharKind kindOf(char c) { return kCharKinds[static_cast<unsigned char>(c)]; }

}  // namespace

Line::Line(std::string_view text, std::string_view file, int number, std::string_view image)
    : file_(file) {
  read(text, number, image);
}

// Hands out the next buffer, growing copy_ only when every existing one is in use; each is cleared
// before use.
std::string& Line::nextCopy() {
  if (copies_ == copy_.size()) copy_.emplace_back();
  std::string& out = copy_[copies_++];
  out.clear();
  return out;
}

// Resets the counts rather than clearing words_ and copy_, so their storage is kept for the next
// line.
void Line::read(std::string_view text, int number, std::string_view image) {
  number_ = number;
  size_ = 0;
  copies_ = 0;
  variantMark_.clear();
  size_t i = 0;
  while (true) {
    while (i < text.size() && kindOf(text[i]) == kBlank) ++i;
    // A '#' that starts a word ends the line as a comment; a '#' inside a word is kept, because it
    // counts as plain.
    if (i >= text.size() || text[i] == '#') break;
    if (size_ == words_.size()) words_.emplace_back();
    Word& word = words_[size_++];
    // Most words are plain text, seen as they stand in the line.
    const size_t start = i;
    while (i < text.size() && kindOf(text[i]) == kPlain) ++i;
    word.text = text.substr(start, i - start);
    word.quoted = false;
    // The plain run stopped on '"' or '$', so the part read so far is copied and resolve finishes
    // the word. For example, key="a b" becomes the single word `key=a b`.
    if (i < text.size() && !isSpace(text[i])) {
      std::string& out = nextCopy();
      out.assign(word.text);
      resolve(text, i, out, word.quoted, image);
      word.text = out;
    }
  }
}

void Line::resolve(std::string_view text, size_t& i, std::string& out, bool& quoted,
                   std::string_view image) const {
  // Runs to the next blank outside quotes; blanks inside quotes survive because the inner loop
  // reads through the closing quote.
  while (i < text.size() && !isSpace(text[i])) {
    // A '$' that is not followed by a letter is copied as it stands, so "$5" stays "$5".
    if (text[i] == '$' && i + 1 < text.size() &&
        std::isalpha(static_cast<unsigned char>(text[i + 1]))) {
      plugin(text, i, out, image);
      continue;
    }
    if (text[i] != '"') {
      out += text[i++];
      continue;
    }
    quoted = true;
    ++i;
    while (true) {
      if (i >= text.size()) fail("a quoted word is not closed: add the final '\"'");
      char c = text[i++];
      if (c == '"') break;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i >= text.size()) fail("a quoted word is not closed: add the final '\"'");
      char e = text[i++];
      switch (e) {
        case '"':
        case '\\':
          out += e;
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        default:
          fail("unknown escape " + shownWord(std::string("\\") + e) +
               " in a quoted word (known: \\\" \\\\ \\n \\t)");
      }
    }
  }
}

// `$plugin` outside quotes: the variant's SpringBoard image. Any other `$NAME` is refused, so
// that a misspelt token never becomes a literal word an expectation silently fails to match.
void Line::plugin(std::string_view text, size_t& i, std::string& out,
                  std::string_view image) const {
  // Reads letters, digits and underscores after the '$'. So "$plugin_x" is one token and is
  // refused, while "$plugin/x" becomes the image followed by "/x".
  size_t j = i + 1;
  while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
    ++j;
  const std::string_view name = text.substr(i, j - i);
  if (name != "$plugin")
    fail("unknown token " + shownWord(name) +
         " (known: $plugin; quote the word to keep a '$' as it is)");
  if (image.empty())
    fail(
        "$plugin stands for the plug-in image of the variant being run: the scenario needs a "
        "'variants' line");
  out += image;
  i = j;
}

void Line::dropVariantPrefix(const std::string& variant) {
  // Rotates the first word (the variant prefix) past size_ and shrinks the count, so index 0
  // becomes the old second word and the slot's storage is kept. Later failures are prefixed with
  // the variant in brackets.
  std::rotate(words_.begin(), words_.begin() + 1, words_.begin() + static_cast<ptrdiff_t>(size_));
  --size_;
  variantMark_ = "[" + variant + "] ";
}

void Line::fail(const std::string& problem) const {
  throw ParseError(std::string(file_), number_, variantMark_ + problem);
}

bool Line::is(size_t i, std::string_view word) const {
  // A quoted word never matches a keyword, so quoting keeps a word as data.
  return i < size_ && !words_[i].quoted && words_[i].text == word;
}

std::string_view Line::word(size_t i, const char* what) const {
  if (i >= size_)
    fail("missing " + std::string(what) + " after " + shownWord(words_[size_ - 1].text));
  return words_[i].text;
}

void Line::noMore(size_t i) const {
  // i is the index just past the words a parser used; any word at or beyond it is refused by name.
  if (i < size_) fail("unexpected " + shownWord(words_[i].text) + " at the end of the line");
}

int64_t Line::time(size_t i) const {
  const std::string_view w = word(i, "a time");
  TimeParse t = parseTime(w);
  if (!t.ns) fail("bad time " + shownWord(w) + ": " + t.problem);
  return *t.ns;
}

host::PValue Line::typedValue(size_t typeIndex) const {
  const std::string_view type = word(typeIndex, "a type (bool, int, real or string)");
  if (type != "bool" && type != "int" && type != "real" && type != "string")
    fail("unknown type " + shownWord(type) + " (known: bool, int, real, string)");
  const std::string_view v = word(typeIndex + 1, "a value");
  if (type == "bool") {
    // Only true/yes/1 and false/no/0 are accepted; anything else reaches fail, which throws before
    // the int branch.
    if (v == "true" || v == "yes" || v == "1") return host::PValue(true);
    if (v == "false" || v == "no" || v == "0") return host::PValue(false);
    fail("bad bool " + shownWord(v) + " (true, false, yes, no, 1 or 0)");
  }
  if (type == "int") {
    auto n = parseInt(v);
    if (!n) fail("bad int " + shownWord(v) + " (a whole number within 64 bits)");
    return host::PValue(*n);
  }
  if (type == "real") {
    auto d = parseReal(v);
    if (!d) fail("bad real " + shownWord(v) + " (a finite decimal number such as 0.35 or 1e-3)");
    return host::PValue(*d);
  }
  // A string keeps its word as read, with quotes and escapes already resolved.
  return host::PValue(std::string(v));
}

std::string Line::hexBytes(size_t from) const {
  std::string hex;
  // Words are joined with no separator, so "de ad" and "dead" give the same bytes.
  for (size_t i = from; i < size_; ++i) hex += words_[i].text;
  auto bytes = parseHex(hex);
  if (!bytes) fail("bad hex bytes " + shownWord(hex) + " (pairs of hex digits)");
  return *bytes;
}

}  // namespace sim::scenario
