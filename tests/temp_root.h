// A fresh device-root folder for one test, removed afterwards.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace testing_support {

class TempRoot {
 public:
  TempRoot() {
    // The counter is shared by every TempRoot in the process; together with the pid it gives each
    // folder a unique name, such as tactora-test-4242-0 and then tactora-test-4242-1.
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("tactora-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Removes anything left at this path by an earlier process with the same pid.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempRoot() {
    std::error_code ec;
    // The error_code overload does not throw, so a failed removal cannot throw from the
    // destructor.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
