#include "sim/scenario/scenario_text.h"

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
  ~FileText() override {
    std::free(buffer_);
    std::fclose(file_);
  }
  void rewind() override {
    if (std::fseek(file_, 0, SEEK_SET) != 0) failed();
    std::clearerr(file_);
  }
  bool next(std::string& line) override {
    errno = 0;
    const ssize_t n = getline(&buffer_, &capacity_, file_);
    if (n < 0) {
      if (std::ferror(file_)) failed();
      return false;
    }
    const size_t size = n > 0 && buffer_[n - 1] == '\n' ? size_t(n) - 1 : size_t(n);
    line.assign(buffer_, size);
    return true;
  }

 private:
  [[noreturn]] void failed() const {
    throw std::runtime_error(name_ + ": cannot read the scenario: " + std::strerror(errno));
  }

  std::FILE* file_;
  std::string name_;
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace

std::shared_ptr<ScenarioText> textView(std::string_view text) {
  return std::make_shared<ViewText>(text);
}

std::shared_ptr<ScenarioText> fileText(std::FILE* file, std::string name) {
  return std::make_shared<FileText>(file, std::move(name));
}

}  // namespace sim::scenario
