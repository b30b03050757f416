#include "host/device_root.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

namespace {

// Whether `path` is `root` or lies under it, compared component by component ("/a/bc" is not
// under "/a/b", which a plain string prefix test would accept).
bool isWithin(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator on the root
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

// Writes all of `data`, going on after short writes and interrupted calls.
bool writeAll(int fd, const std::string& data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// Several writers (threads, or plug-ins in other processes sharing the root) may replace files
// in the same folder at once: the process id and a counter make the temporary names distinct,
// and O_EXCL makes sure a name left behind by a crash is never reused.
std::atomic<uint64_t> temporaryCounter{0};

fs::path temporaryNameFor(const fs::path& target) {
  return target.parent_path() /
         ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
          std::to_string(temporaryCounter.fetch_add(1)));
}

}  // namespace

DeviceRoot::DeviceRoot(fs::path folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path absolute = fs::absolute(folder, ec).lexically_normal();
  // Symbolic links are judged by where they lead, so the root itself is kept in the same
  // resolved form (the system temporary folder, for one, can be a link).
  const fs::path canonical = fs::weakly_canonical(absolute, ec);
  folder_ = ec ? absolute : canonical;
}

std::optional<fs::path> DeviceRoot::resolve(const std::string& devicePath) const {
  if (devicePath.empty() || devicePath.front() != '/') return std::nullopt;
  // A NUL would silently cut the name short in every system call.
  if (devicePath.find('\0') != std::string::npos) return std::nullopt;

  // Lexical pass: ".." may climb only as far as the root. "/.." is refused, not clamped: a path
  // that tries to leave is a fault worth seeing.
  std::vector<std::string> parts;
  size_t start = 1;
  while (start <= devicePath.size()) {
    size_t end = devicePath.find('/', start);
    if (end == std::string::npos) end = devicePath.size();
    const std::string part = devicePath.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  fs::path host = folder_;
  for (const std::string& part : parts) host /= part;

  // Symbolic links: rather than refusing every link (the phone has legitimate ones, such as
  // /var standing for /private/var), resolve the part of the path that exists and require the
  // result to stay inside the root. A link that leads out, even through other links, fails this;
  // so does a loop of links, which the file system reports as an error. A dangling link is
  // refused outright: where it leads cannot be judged, and something may appear there later.
  std::error_code ec;
  fs::path walked = folder_;
  for (const std::string& part : parts) {
    walked /= part;
    const fs::file_status own = fs::symlink_status(walked, ec);
    if (own.type() == fs::file_type::not_found) break;
    if (ec) return std::nullopt;
    if (fs::is_symlink(own)) {
      const fs::file_status target = fs::status(walked, ec);
      if (ec || target.type() == fs::file_type::not_found) return std::nullopt;
    }
  }
  const fs::path real = fs::weakly_canonical(host, ec);
  if (ec || !isWithin(real, folder_)) return std::nullopt;
  return host;
}

bool DeviceRoot::exists(const std::string& devicePath) const {
  const auto host = resolve(devicePath);
  std::error_code ec;
  return host && fs::exists(*host, ec);
}

std::optional<std::string> DeviceRoot::read(const std::string& devicePath) const {
  const auto host = resolve(devicePath);
  std::error_code ec;
  if (!host || !fs::is_regular_file(*host, ec)) return std::nullopt;
  std::ifstream in(*host, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

bool DeviceRoot::writeAtomically(const std::string& devicePath, const std::string& data) const {
  const auto target = resolve(devicePath);
  if (!target || *target == folder_) return false;
  std::error_code ec;
  fs::create_directories(target->parent_path(), ec);
  if (ec) return false;

  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = temporaryNameFor(*target);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;

  // The data must be on disk before the rename makes them visible: otherwise a crash could
  // leave a complete-looking but empty settings file.
  bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  // A symbolic link at the target itself is replaced, not written through, as atomic writes on
  // the phone do.
  if (ok) ok = ::rename(temporary.c_str(), target->c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // Make the rename itself durable. The new file is already in place whatever happens here.
  const int dir = ::open(target->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool DeviceRoot::remove(const std::string& devicePath) const {
  const auto host = resolve(devicePath);
  if (!host || *host == folder_) return false;
  std::error_code ec;
  return fs::remove(*host, ec) && !ec;
}

std::vector<std::string> DeviceRoot::list(const std::string& deviceFolder) const {
  std::vector<std::string> names;
  const auto host = resolve(deviceFolder);
  if (!host) return names;
  std::error_code ec;
  for (fs::directory_iterator it(*host, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  if (ec) names.clear();  // a listing cut short is not a listing
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace host
