#include "sim/scenario/parse/line.h"

#include <cctype>

#include "sim/scenario/scenario.h"
#include "sim/scenario/values.h"

namespace sim::scenario {

Line::Line(std::string_view text, std::string_view file, int number, std::string_view image)
    : file_(file), number_(number) {
  size_t i = 0;
  while (true) {
    while (i < text.size() && isSpace(text[i])) ++i;
    if (i >= text.size() || text[i] == '#') break;
    Word word;
    while (i < text.size() && !isSpace(text[i])) {
      if (text[i] == '$' && i + 1 < text.size() &&
          std::isalpha(static_cast<unsigned char>(text[i + 1]))) {
        plugin(text, i, word.text, image);
        continue;
      }
      if (text[i] != '"') {
        word.text += text[i++];
        continue;
      }
      word.quoted = true;
      ++i;
      while (true) {
        if (i >= text.size()) fail("a quoted word is not closed: add the final '\"'");
        char c = text[i++];
        if (c == '"') break;
        if (c != '\\') {
          word.text += c;
          continue;
        }
        if (i >= text.size()) fail("a quoted word is not closed: add the final '\"'");
        char e = text[i++];
        switch (e) {
          case '"':
          case '\\':
            word.text += e;
            break;
          case 'n':
            word.text += '\n';
            break;
          case 't':
            word.text += '\t';
            break;
          default:
            fail("unknown escape " + shownWord(std::string("\\") + e) +
                 " in a quoted word (known: \\\" \\\\ \\n \\t)");
        }
      }
    }
    words_.push_back(std::move(word));
  }
}

// `$plugin` outside quotes: the variant's SpringBoard image. Any other `$NAME` is refused, so
// that a misspelt token never becomes a literal word an expectation silently fails to match.
void Line::plugin(std::string_view text, size_t& i, std::string& out,
                  std::string_view image) const {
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
  words_.erase(words_.begin());
  variantMark_ = "[" + variant + "] ";
}

void Line::fail(const std::string& problem) const {
  throw ParseError(std::string(file_), number_, variantMark_ + problem);
}

bool Line::is(size_t i, std::string_view word) const {
  return i < words_.size() && !words_[i].quoted && words_[i].text == word;
}

const std::string& Line::word(size_t i, const char* what) const {
  if (i >= words_.size())
    fail("missing " + std::string(what) + " after " + shownWord(words_.back().text));
  return words_[i].text;
}

void Line::noMore(size_t i) const {
  if (i < words_.size())
    fail("unexpected " + shownWord(words_[i].text) + " at the end of the line");
}

int64_t Line::time(size_t i) const {
  const std::string& w = word(i, "a time");
  TimeParse t = parseTime(w);
  if (!t.ns) fail("bad time " + shownWord(w) + ": " + t.problem);
  return *t.ns;
}

host::PValue Line::typedValue(size_t typeIndex) const {
  const std::string& type = word(typeIndex, "a type (bool, int, real or string)");
  if (type != "bool" && type != "int" && type != "real" && type != "string")
    fail("unknown type " + shownWord(type) + " (known: bool, int, real, string)");
  const std::string& v = word(typeIndex + 1, "a value");
  if (type == "bool") {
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
  return host::PValue(v);
}

std::string Line::hexBytes(size_t from) const {
  std::string hex;
  for (size_t i = from; i < words_.size(); ++i) hex += words_[i].text;
  auto bytes = parseHex(hex);
  if (!bytes) fail("bad hex bytes " + shownWord(hex) + " (pairs of hex digits)");
  return *bytes;
}

}  // namespace sim::scenario
