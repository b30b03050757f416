// One line of a scenario split into words, with the readers every kind of line shares (a keyword,
// a required word, a time, a typed value, hex bytes) and the error naming FILE:LINE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/plist.h"

namespace sim::scenario {

// One word of a line, its quotes and escapes resolved.
struct Word {
  std::string text;
  bool quoted = false;  // any part was in double quotes: never a comment or a keyword
};

// A line of words, and the place (FILE:LINE) its errors name.
class Line {
 public:
  // Splits `text` into words; a '#' outside quotes starts a comment. `$plugin` outside quotes
  // becomes `plugin`, and is refused when `plugin` is empty (no variant to stand for). Throws
  // ParseError naming `file`:`number`. `file` must outlive the line.
  Line(std::string_view text, std::string_view file, int number, std::string_view plugin);

  int number() const { return number_; }
  bool empty() const { return words_.empty(); }
  size_t size() const { return words_.size(); }
  const Word& operator[](size_t i) const { return words_[i]; }

  // The line with its variant prefix taken off: its errors name the variant that refused it.
  void dropVariantPrefix(const std::string& variant);

  // Whether word `i` is the keyword `word`; a quoted word is never a keyword.
  bool is(size_t i, std::string_view word) const;
  // Word `i`, or an error naming `what` is missing.
  const std::string& word(size_t i, const char* what) const;
  // An error when there is a word at `i` or after.
  void noMore(size_t i) const;
  int64_t time(size_t i) const;
  // TYPE VALUE at `typeIndex`: bool, int, real or string.
  host::PValue typedValue(size_t typeIndex) const;
  // The words from `from` on, joined, as hex bytes.
  std::string hexBytes(size_t from) const;

  [[noreturn]] void fail(const std::string& problem) const;

 private:
  void plugin(std::string_view text, size_t& i, std::string& out, std::string_view image) const;

  std::vector<Word> words_;
  std::string_view file_;
  int number_;
  std::string variantMark_;  // "[VERSION] " on a line of one variant
};

}  // namespace sim::scenario
