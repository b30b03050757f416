// One line of a scenario split into words, with the readers every kind of line shares (a keyword,
// a required word, a time, a typed value, hex bytes) and the error naming FILE:LINE.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "host/plist.h"

namespace sim::scenario {

// One word of a line, its quotes and escapes resolved: a view of the line's text, or of the
// line's own copy when quotes, escapes or `$plugin` changed it.
struct Word {
  std::string_view text;
  bool quoted = false;  // any part was in double quotes: never a comment or a keyword
};

// A line of words, and the place (FILE:LINE) its errors name.
class Line {
 public:
  // Splits `text` into words; a '#' outside quotes starts a comment. `$plugin` outside quotes
  // becomes `plugin`, and is refused when `plugin` is empty (no variant to stand for). Throws
  // ParseError naming `file`:`number`. `file` and `text` must outlive the line.
  Line(std::string_view text, std::string_view file, int number, std::string_view plugin);
  // An empty line of `file`, to be read into.
  explicit Line(std::string_view file) : file_(file), number_(0) {}

  // Splits another line into this one, as the constructor does, keeping the memory its words
  // took: a file of many lines is read without allocating for each.
  void read(std::string_view text, int number, std::string_view plugin);

  int number() const { return number_; }
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  const Word& operator[](size_t i) const { return words_[i]; }

  // The line with its variant prefix taken off: its errors name the variant that refused it.
  void dropVariantPrefix(const std::string& variant);

  // Whether word `i` is the keyword `word`; a quoted word is never a keyword.
  bool is(size_t i, std::string_view word) const;
  // Word `i`, or an error naming `what` is missing.
  std::string_view word(size_t i, const char* what) const;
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
  // Resolves the rest of a word that is not the line's text as it stands, from `i`.
  void resolve(std::string_view text, size_t& i, std::string& out, bool& quoted,
               std::string_view image) const;
  std::string& nextCopy();

  std::vector<Word> words_;  // the first `size_` are the line's, the rest kept for their memory
  size_t size_ = 0;
  // The resolved words' text; a deque, so that a view of one survives the next being added. The
  // first `copies_` are this line's, the rest kept for their memory.
  std::deque<std::string> copy_;
  size_t copies_ = 0;
  std::string_view file_;
  int number_;
  std::string variantMark_;  // "[VERSION] " on a line of one variant
};

}  // namespace sim::scenario
