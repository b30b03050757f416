#include "sim/scenario/scenario_text.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace sim::scenario {

namespace {

class ViewText : public ScenarioText {
 public:
  explicit ViewText(std::string_view text) : text_(text) {}
  void rewind() override { pos_ = 0; }
  bool next(std::string& line) override {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line.assign(text_.substr(pos_, end - pos_));
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

class FileText : public ScenarioText {
 public:
  FileText(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
  FileText(const FileText&) = delete;
  FileText& operator=(const FileText&) = delete;
  ~FileText() override { std::fclose(file_); }
  void rewind() override {
    if (std::fseek(file_, 0, SEEK_SET) != 0) failed();
    std::clearerr(file_);
    pos_ = end_ = 0;
  }
  // Lines are cut from a block read at once: a long file is read in few calls, not one a line.
  bool next(std::string& line) override {
    line.clear();
    bool any = false;  // a byte of this line was seen: a last line without a '\n' is a line
    while (true) {
      if (pos_ < end_) {
        const char* start = buffer_.data() + pos_;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
        if (newline) {
          line.append(start, size_t(newline - start));
          pos_ += size_t(newline - start) + 1;
          return true;
        }
        line.append(start, end_ - pos_);
        any = true;
      }
      pos_ = end_ = 0;
      errno = 0;
      end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
      if (end_ == 0) {
        if (std::ferror(file_)) failed();
        return any;
      }
    }
  }

 private:
  [[noreturn]] void failed() const {
    throw std::runtime_error(name_ + ": cannot read the scenario: " + std::strerror(errno));
  }

  std::FILE* file_;
  std::string name_;
  std::array<char, 64 * 1024> buffer_;
  size_t pos_ = 0;  // the unread part of the buffer is [pos_, end_)
  size_t end_ = 0;
};

}  // namespace

std::shared_ptr<ScenarioText> textView(std::string_view text) {
  return std::make_shared<ViewText>(text);
}

std::shared_ptr<ScenarioText> fileText(std::FILE* file, std::string name) {
  return std::make_shared<FileText>(file, std::move(name));
}

}  // namespace sim::scenario
