#include "soak/stream_root.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>

#include "host/device_root.h"

namespace soak {
namespace fs = std::filesystem;

namespace {

// Where device roots go: memory when the system offers it, since every settings write syncs the
// file to storage and a soak run writes thousands; TACTORA_SOAK_TMP chooses another folder.
fs::path rootsFolder() {
  if (const char* chosen = std::getenv("TACTORA_SOAK_TMP")) return chosen;
  std::error_code ec;
  if (::access("/dev/shm", W_OK) == 0 && fs::is_directory("/dev/shm", ec)) return "/dev/shm";
  return fs::temp_directory_path();
}

const fs::path& roots() {
  static const fs::path folder = rootsFolder();
  return folder;
}

// An empty folder of this name, whatever was there.
void makeEmpty(const fs::path& path) {
  // Usually absent: then one call.
  if (::mkdir(path.c_str(), 0777) == 0) return;
  std::error_code ec;
  fs::remove_all(path, ec);
  fs::create_directories(path);
}

// The changes a watch reports: anything but reads.
constexpr uint32_t kChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                              IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

// Installing a dozen package files and removing them again made most of a stream's system calls.
// The kept folder holds the package across streams. Each stream's device removes what it wrote
// (files, then the folders they went into), so what is left is the package alone unless the
// stream changed the package's folders or left something behind: a watch on the folder and on
// every folder of the package sees either, and the folder is then made afresh for the next
// stream. A fresh folder and a kept one hold the same names with the same contents, so a stream
// runs the same in either.
class StreamRoot::Kept {
 public:
  ~Kept() { discard(); }

  // The folder, ready with `files`; null when it is in use or cannot be watched.
  Kept* take(const std::map<std::string, std::string>& files) {
    std::lock_guard lock(mutex_);
    if (inUse_) return nullptr;
    if (!ready_ || files != files_) {
      discard();
      if (!build(files)) {
        discard();
        return nullptr;
      }
    }
    inUse_ = true;
    return this;
  }

  // After the stream: whether the folder still holds the package alone.
  void giveBack() {
    std::lock_guard lock(mutex_);
    inUse_ = false;
    if (!unchanged()) discard();
  }

  const fs::path& path() const { return path_; }

 private:
  bool build(const std::map<std::string, std::string>& files) {
    path_ = roots() / ("tactora-soak-" + std::to_string(::getpid()));
    makeEmpty(path_);
    {
      const host::DeviceRoot root(path_);
      for (const auto& [devicePath, contents] : files)
        if (!root.install(devicePath, contents)) return false;
    }
    std::set<std::string> folders;
    topNames_.clear();
    for (const auto& entry : files) {
      const fs::path relative = fs::path(entry.first).relative_path();
      if (relative.empty() || relative != relative.lexically_normal()) return false;
      topNames_.insert(relative.begin()->string());
      for (fs::path f = relative.parent_path(); !f.empty(); f = f.parent_path())
        folders.insert(f.string());
    }
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0) return false;
    rootWatch_ = ::inotify_add_watch(watch_, path_.c_str(), kChanges);
    if (rootWatch_ < 0) return false;
    for (const std::string& f : folders)
      if (::inotify_add_watch(watch_, (path_ / f).c_str(), kChanges) < 0) return false;
    files_ = files;
    ready_ = true;
    return true;
  }

  // Nothing changed in the package's folders, and every name the stream made in the root
  // folder is gone again.
  bool unchanged() {
    if (!ready_) return false;
    std::set<std::string> made;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(watch_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) break;
      if (n <= 0) return false;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        at += ssize_t(sizeof(inotify_event) + e->len);
        if (e->mask & IN_Q_OVERFLOW) return false;
        if (e->wd != rootWatch_ || e->len == 0) return false;
        const std::string name = e->name;
        if (topNames_.count(name)) return false;
        if (e->mask & (IN_CREATE | IN_MOVED_TO)) made.insert(name);
        if (e->mask & (IN_DELETE | IN_MOVED_FROM)) made.erase(name);
      }
    }
    return made.empty();
  }

  void discard() {
    if (watch_ >= 0) ::close(watch_);
    watch_ = rootWatch_ = -1;
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove_all(path_, ec);
    }
    ready_ = false;
    files_.clear();
  }

  std::mutex mutex_;
  bool inUse_ = false;
  bool ready_ = false;
  fs::path path_;
  std::map<std::string, std::string> files_;
  std::set<std::string> topNames_;  // the package's names in the root folder
  int watch_ = -1;
  int rootWatch_ = -1;
};

StreamRoot::StreamRoot(const std::map<std::string, std::string>* packageFiles) {
  static Kept kept;
  if (packageFiles && !packageFiles->empty()) kept_ = kept.take(*packageFiles);
  if (kept_) {
    path_ = kept_->path();
    return;
  }
  static std::atomic<int> counter{0};
  path_ =
      roots() / ("tactora-soak-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  makeEmpty(path_);
}

StreamRoot::~StreamRoot() {
  if (kept_) {
    kept_->giveBack();
    return;
  }
  // Usually emptied already by what the device made in it: then one call.
  if (::rmdir(path_.c_str()) == 0) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

}  // namespace soak
