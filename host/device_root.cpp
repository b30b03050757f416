#include "host/device_root.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace host {

namespace fs = std::filesystem;

struct DeviceRoot::Faults {
  std::mutex mutex;
  uint64_t countdown = 0;  // 0: no fault planned
  int error = 0;
  uint64_t calls = 0;
  uint64_t readCountdown = 0;
  int readError = 0;
};

// What a claimed root remembers between calls, shared by its copies.
struct DeviceRoot::Memo {
  // A file's bytes as read at `generation`, or that no file was there (a setting never saved is
  // asked for at every touch too).
  struct Read {
    uint64_t generation = 0;
    bool absent = false;
    std::string bytes;
  };
  // Few files are read again and again (the settings file at every touch); a bound keeps a run
  // that reads many from holding them all.
  static constexpr size_t kReadsKept = 16;
  static constexpr size_t kFoldersKept = 256;

  std::mutex mutex;
  bool claimed = false;
  uint64_t generation = 0;
  std::unordered_map<std::string, Read> reads;  // by the path relative to the root
  // The device path read last and its key in `reads`: the same file is read again and again.
  std::string lastPath;
  std::optional<std::string> lastKey;
  // Folders (relative to the root) found to be folders with no link on the way. In a claimed
  // root only a removal can take a folder away (a write never replaces one, and the root makes
  // no links), so they are forgotten at every removal and trusted until then.
  std::unordered_set<std::string> folders;
  // Files (host paths) whose leftover temporary files were looked for since the claim: in a
  // claimed root nothing else leaves one, and this process's failed writes remove their own.
  std::unordered_set<std::string> swept;
  // What writes since the claim made, relative to the root, for removeWhatItMade: the files, and
  // the folders written into (sorted, so that a folder comes after every folder that holds it).
  std::set<std::string> files;
  std::set<std::string> folderChains;
};

class DeviceRoot::Change {
 public:
  explicit Change(Memo& memo) : memo_(memo) { bump(); }
  ~Change() { bump(); }
  Change(const Change&) = delete;
  Change& operator=(const Change&) = delete;

 private:
  void bump() {
    std::lock_guard lock(memo_.mutex);
    ++memo_.generation;
  }
  Memo& memo_;
};

// The root folder held open, so that look-ups start from it rather than from its host path.
class DeviceRoot::RootHandle {
 public:
  explicit RootHandle(const fs::path& folder)
      : fd_(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~RootHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  RootHandle(const RootHandle&) = delete;
  RootHandle& operator=(const RootHandle&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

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

// Whether an absolute path has nothing for the lexical pass to do: no empty, "." or ".." part
// (the settings file's path, read at every touch, is one).
bool plainPath(std::string_view text) {
  size_t start = 1;
  while (true) {
    size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return text.size() == 1;
    if (end == text.size()) return true;
    start = end + 1;
  }
}

// The device path relative to the root after the lexical pass, "" for the root itself; nothing
// for a path that is not absolute, holds a NUL (which would silently cut the name short in every
// system call), or climbs above the root. ".." may climb only as far as the root: "/.." is
// refused, not clamped, since a path that tries to leave is a fault worth seeing.
std::optional<std::string> lexicalPath(const std::string& devicePath) {
  if (devicePath.empty() || devicePath.front() != '/') return std::nullopt;
  if (devicePath.find('\0') != std::string::npos) return std::nullopt;
  const std::string_view text(devicePath);
  if (plainPath(text)) return std::string(text.substr(1));
  std::vector<std::string_view> parts;
  size_t start = 1;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string relative;
  for (const std::string_view part : parts) {
    if (!relative.empty()) relative += '/';
    relative += part;
  }
  return relative;
}

// openat2 (Linux 5.6) resolves a whole path below a folder in one call. Kernels without it, and
// sandboxes that filter it, answer ENOSYS or EPERM; the first answer decides for the process.
enum class Openat2 { unknown, available, missing };
std::atomic<Openat2> openat2State{Openat2::unknown};

int callOpenat2(int dirfd, const char* path, int flags) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags);
  // Beneath, not in-root: a link that leads out, or a link given as an absolute path, fails
  // with EXDEV instead of being re-read inside the root, so it is judged by the same rule as
  // every other look-up here (see resolve).
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, dirfd, path, &how, sizeof how));
}

bool openat2Works(int rootFd) {
  Openat2 state = openat2State.load(std::memory_order_relaxed);
  if (state == Openat2::unknown) {
    const int fd = callOpenat2(rootFd, ".", O_PATH | O_CLOEXEC);
    state = fd >= 0 ? Openat2::available : Openat2::missing;
    if (fd >= 0) ::close(fd);
    openat2State.store(state, std::memory_order_relaxed);
  }
  return state == Openat2::available;
}

// Reads what is left of an open file, refusing one that is not a regular file, one its owner may
// not read, or one larger than `maxBytes` (by its size before reading, and again if it grows
// while being read). `failed()` says whether the next read(2) is to fail by plan.
template <class Fault>
std::optional<std::string> readOpenFile(int fd, size_t maxBytes, Fault failed) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if ((st.st_mode & S_IRUSR) == 0) return std::nullopt;
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size > maxBytes) return std::nullopt;
  std::string data;
  // One byte more than the size, so that a single read both fills it and sees the end.
  data.resize(static_cast<size_t>(size) + 1);
  size_t have = 0;
  for (;;) {
    if (have == data.size()) {
      if (data.size() > maxBytes) return std::nullopt;
      data.resize(std::min(data.size() * 2, maxBytes == SIZE_MAX ? SIZE_MAX : maxBytes + 1));
    }
    const ssize_t n = failed() ? -1 : ::read(fd, data.data() + have, data.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  if (have > maxBytes) return std::nullopt;
  data.resize(have);
  return data;
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Several writers (threads, or plug-ins in other processes sharing the root) may replace files
// in the same folder at once: the process id and a counter make the temporary names distinct,
// and O_EXCL makes sure a name left behind by a crash is never reused.
std::atomic<uint64_t> temporaryCounter{0};
constexpr std::string_view kTemporaryMark = ".tmp-";

fs::path temporaryNameFor(const fs::path& target) {
  return target.parent_path() /
         ("." + target.filename().string() + std::string(kTemporaryMark) +
          std::to_string(::getpid()) + "-" + std::to_string(temporaryCounter.fetch_add(1)));
}

// The temporary files this process is writing now, which no clean-up may take.
std::mutex writingMutex;
std::set<std::string> writing;

struct WritingMark {
  std::string path;
  explicit WritingMark(std::string p) : path(std::move(p)) {
    std::lock_guard lock(writingMutex);
    writing.insert(path);
  }
  ~WritingMark() {
    std::lock_guard lock(writingMutex);
    writing.erase(path);
  }
  WritingMark(const WritingMark&) = delete;
  WritingMark& operator=(const WritingMark&) = delete;
};

// The writer's process id in the name of a temporary file of `target` (".TARGET.tmp-PID-COUNT"),
// or nothing for any other name: a temporary file of another file, or another program's.
std::optional<pid_t> temporaryWriter(const std::string& name, const std::string& target) {
  const std::string prefix = "." + target + std::string(kTemporaryMark);
  if (!name.starts_with(prefix)) return std::nullopt;
  const std::string_view rest = std::string_view(name).substr(prefix.size());
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return std::nullopt;
  const auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const std::string_view pid = rest.substr(0, dash);
  if (!digits(pid) || !digits(rest.substr(dash + 1)) || pid.size() > 9) return std::nullopt;
  return static_cast<pid_t>(std::stol(std::string(pid)));
}

// A write killed between its temporary file and the rename leaves that file behind, and nothing
// else would ever remove it. A temporary file of `target` is left over when its writer is gone:
// another process that no longer exists, or this process when no write of it has the file open.
// Only the file being written is cleaned up: the folder is shared, and a name of the same shape
// may be another program's. A leftover whose process id now belongs to a running process stays
// until that process ends and `target` is written again.
void removeLeftoverTemporaries(const fs::path& target) {
  const std::string targetName = target.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const auto writer = temporaryWriter(it->path().filename().string(), targetName);
    if (!writer) continue;
    bool gone = false;
    if (*writer == ::getpid()) {
      std::lock_guard lock(writingMutex);
      gone = writing.count(it->path().string()) == 0;
    } else {
      gone = ::kill(*writer, 0) != 0 && errno == ESRCH;
    }
    std::error_code typeError;
    if (gone && it->symlink_status(typeError).type() == fs::file_type::regular)
      ::unlink(it->path().c_str());
  }
}

// Whether an open folder holds nothing but "." and "..".
bool isEmptyFolder(int fd) {
  DIR* dir = ::fdopendir(::dup(fd));
  if (!dir) return false;
  bool empty = true;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  ::closedir(dir);
  return empty;
}

std::error_code errnoCode(int e) { return std::error_code(e, std::generic_category()); }

// The folder holding a relative path in lexicalPath's form (names joined by single slashes), ""
// for a name at the top. Plain string work: a std::filesystem::path parses every component again.
std::string_view parentOf(std::string_view relative) {
  const size_t slash = relative.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
}

// `base` (a host folder) and a relative path in lexicalPath's form joined, as operator/ would.
void appendName(std::string& base, std::string_view relative) {
  if (base.empty() || base.back() != '/') base += '/';
  base += relative;
}

}  // namespace

DeviceRoot::DeviceRoot(fs::path folder)
    : faults_(std::make_shared<Faults>()), memo_(std::make_shared<Memo>()) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path absolute = fs::absolute(folder, ec).lexically_normal();
  // Symbolic links are judged by where they lead, so the root itself is kept in the same
  // resolved form (the system temporary folder, for one, can be a link).
  const fs::path canonical = fs::weakly_canonical(absolute, ec);
  folder_ = ec ? absolute : canonical;
  handle_ = std::make_shared<RootHandle>(folder_);
}

std::optional<fs::path> DeviceRoot::resolve(const std::string& devicePath) const {
  return resolve(devicePath, nullptr);
}

std::string DeviceRoot::hostPath(std::string_view relative) const {
  std::string path = folder_.native();
  appendName(path, relative);
  return path;
}

bool DeviceRoot::knownFolder(const std::string& relative) const {
  return !relative.empty() && deepestKnownFolder(relative) == relative;
}

std::string DeviceRoot::deepestKnownFolder(const std::string& relative) const {
  std::lock_guard lock(memo_->mutex);
  if (!memo_->claimed) return {};
  for (std::string_view folder = relative; !folder.empty(); folder = parentOf(folder))
    if (std::string name(folder); memo_->folders.count(name) != 0) return name;
  return {};
}

// The folders that hold a plain folder are plain folders too.
void DeviceRoot::rememberFolder(const std::string& relative) const {
  std::lock_guard lock(memo_->mutex);
  if (!memo_->claimed) return;
  if (memo_->folders.size() >= Memo::kFoldersKept) memo_->folders.clear();
  for (std::string_view folder = relative; !folder.empty(); folder = parentOf(folder))
    if (!memo_->folders.emplace(folder).second) break;
}

std::optional<fs::path> DeviceRoot::resolve(const std::string& devicePath,
                                            std::string* plainParent) const {
  const auto relative = lexicalPath(devicePath);
  if (!relative) return std::nullopt;
  const fs::path host = relative->empty() ? folder_ : fs::path(hostPath(*relative));
  const std::string_view relativeView = *relative;
  const std::string parent(parentOf(relativeView));

  // Symbolic links: rather than refusing every link (the phone has legitimate ones, such as
  // /var standing for /private/var), resolve the part of the path that exists and require the
  // result to stay inside the root. A link that leads out, even through other links, fails this;
  // so does a loop of links, which the file system reports as an error. A dangling link is
  // refused outright: where it leads cannot be judged, and something may appear there later.
  // A folder already found plain need not be walked again: the walk starts below the deepest
  // such folder on the way.
  const std::string start = parent.empty() ? std::string() : deepestKnownFolder(parent);
  const bool known = !start.empty() && start == parent;
  const std::string_view toWalk =
      start.empty() ? relativeView : relativeView.substr(start.size() + 1);
  const size_t walkedParts =
      toWalk.empty() ? 0 : size_t(std::count(toWalk.begin(), toWalk.end(), '/')) + 1;
  const size_t parentParts = walkedParts - (relative->empty() ? 0 : 1);
  std::string walked = start.empty() ? folder_.native() : hostPath(start);
  bool linked = false;
  bool parentLinked = false;
  size_t parentFolders = 0;  // the parent's names found, in order, to be folders
  size_t part = 0;
  for (size_t at = 0; at < toWalk.size();) {
    size_t end = toWalk.find('/', at);
    if (end == std::string_view::npos) end = toWalk.size();
    appendName(walked, toWalk.substr(at, end - at));
    at = end + 1;
    const bool inParent = part++ < parentParts;
    struct stat own {};
    if (::lstat(walked.c_str(), &own) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) break;  // the rest does not exist yet
      return std::nullopt;
    }
    if (S_ISLNK(own.st_mode)) {
      linked = true;
      parentLinked = parentLinked || inParent;
      struct stat target {};
      if (::stat(walked.c_str(), &target) != 0) return std::nullopt;
    } else if (inParent && S_ISDIR(own.st_mode) && parentFolders + 1 == part) {
      ++parentFolders;
    }
  }
  if (!known && !parent.empty() && !parentLinked) {
    if (parentFolders == parentParts) rememberFolder(parent);
    // The parent's names that exist are folders reached through no link: once the missing
    // ones are made, the whole parent is a plain folder.
    if (plainParent) *plainParent = parent;
  }
  if (known && plainParent) *plainParent = parent;
  // Without a link on the way the path is what it says: its lexical form, already inside the
  // root, is its real one (and resolving it again would cost a call per component).
  if (!linked) return host;
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(host, ec);
  if (ec || !isWithin(real, folder_)) return std::nullopt;
  return host;
}

// With openat2 the kernel walks the path below the root in one call and refuses to leave it.
// What it refuses only because a link is absolute or climbs (EXDEV) is judged again by resolve,
// whose rule accepts such a link when it still stays inside.
int DeviceRoot::openConfined(const std::string& devicePath, int flags) const {
  const auto relative = lexicalPath(devicePath);
  if (!relative) return -1;
  const int rootFd = handle_->fd();
  if (rootFd >= 0 && openat2Works(rootFd)) {
    int fd = -1;
    do {
      fd = callOpenat2(rootFd, relative->empty() ? "." : relative->c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EXDEV) return fd;
  }
  const auto host = resolve(devicePath);
  if (!host) return -1;
  return ::open(host->c_str(), flags);
}

bool DeviceRoot::exists(const std::string& devicePath) const {
  const Descriptor d{openConfined(devicePath, O_PATH | O_CLOEXEC)};
  return d.fd >= 0;
}

std::optional<std::string> DeviceRoot::read(const std::string& devicePath, size_t maxBytes) const {
  // In a claimed root only this root changes files, and every change moves the generation: bytes
  // read at the current generation are still the file's, and a file found missing is still
  // missing. Only whole successful reads and missing files are kept; a remembered file larger than
  // `maxBytes` is refused as a fresh read would refuse it, by size.
  std::optional<std::string> key;
  uint64_t generation = 0;
  if (!readFaultPlanned()) {
    std::lock_guard lock(memo_->mutex);
    if (memo_->claimed) {
      if (devicePath != memo_->lastPath) {
        memo_->lastKey = lexicalPath(devicePath);
        memo_->lastPath = devicePath;
      }
      generation = memo_->generation;
      if (!memo_->lastKey) return std::nullopt;
      const auto it = memo_->reads.find(*memo_->lastKey);
      if (it != memo_->reads.end() && it->second.generation == generation) {
        if (it->second.absent) {
          errno = ENOENT;
          return std::nullopt;
        }
        if (it->second.bytes.size() > maxBytes) return std::nullopt;
        return it->second.bytes;
      }
      key = memo_->lastKey;
    }
  }
  // Non-blocking, so that opening a FIFO cannot hang; the size check refuses it anyway.
  const Descriptor d{openConfined(devicePath, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (d.fd < 0) {
    if (errno == ENOENT && key) remember(*key, generation, nullptr);
    return std::nullopt;
  }
  auto data = readOpenFile(d.fd, maxBytes, [this] { return injectReadFault(); });
  if (data && key) remember(*key, generation, &*data);
  return data;
}

void DeviceRoot::remember(const std::string& key, uint64_t generation,
                          const std::string* bytes) const {
  const int savedErrno = errno;
  std::lock_guard lock(memo_->mutex);
  // A change that began while the file was being read makes what was read unprovable.
  if (memo_->generation == generation) {
    if (memo_->reads.size() >= Memo::kReadsKept && !memo_->reads.count(key)) memo_->reads.clear();
    memo_->reads[key] = {generation, bytes == nullptr, bytes ? *bytes : std::string()};
  }
  errno = savedErrno;
}

void DeviceRoot::claim() const {
  std::lock_guard lock(memo_->mutex);
  memo_->claimed = true;
  ++memo_->generation;
  memo_->reads.clear();
  memo_->folders.clear();
  memo_->swept.clear();
}

bool DeviceRoot::claimed() const {
  std::lock_guard lock(memo_->mutex);
  return memo_->claimed;
}

uint64_t DeviceRoot::generation() const {
  std::lock_guard lock(memo_->mutex);
  return memo_->generation;
}

bool DeviceRoot::readFaultPlanned() const {
  std::lock_guard lock(faults_->mutex);
  return faults_->readCountdown > 0;
}

void DeviceRoot::failCall(uint64_t n, int error) const {
  std::lock_guard lock(faults_->mutex);
  faults_->countdown = n;
  faults_->error = error;
}

void DeviceRoot::failRead(uint64_t n, int error) const {
  std::lock_guard lock(faults_->mutex);
  faults_->readCountdown = n;
  faults_->readError = error;
}

bool DeviceRoot::faultPending() const {
  std::lock_guard lock(faults_->mutex);
  return faults_->countdown > 0;
}

uint64_t DeviceRoot::countedCalls() const {
  std::lock_guard lock(faults_->mutex);
  return faults_->calls;
}

bool DeviceRoot::injectFault() const {
  int error = 0;
  {
    std::lock_guard lock(faults_->mutex);
    ++faults_->calls;
    if (faults_->countdown == 0 || --faults_->countdown > 0) return false;
    error = faults_->error;
  }
  errno = error;
  return true;
}

bool DeviceRoot::injectReadFault() const {
  int error = 0;
  {
    std::lock_guard lock(faults_->mutex);
    if (faults_->readCountdown == 0 || --faults_->readCountdown > 0) return false;
    error = faults_->readError;
  }
  errno = error;
  return true;
}

bool DeviceRoot::writeAtomically(const std::string& devicePath, const std::string& data) const {
  std::error_code ignored;
  return writeAtomically(devicePath, data, ignored);
}

bool DeviceRoot::writeAtomically(const std::string& devicePath, const std::string& data,
                                 std::error_code& error) const {
  const uint64_t before = generation();
  if (!write(devicePath, data, true, error)) return false;
  rememberWritten(devicePath, data, before);
  return true;
}

bool DeviceRoot::install(const std::string& devicePath, const std::string& data) const {
  std::error_code ignored;
  const uint64_t before = generation();
  if (!write(devicePath, data, false, ignored)) return false;
  rememberWritten(devicePath, data, before);
  return true;
}

void DeviceRoot::rememberWritten(const std::string& devicePath, const std::string& data,
                                 uint64_t before) const {
  const auto key = lexicalPath(devicePath);
  if (!key) return;
  // The write is over and its change counted: the file holds `data` at the current count, unless
  // another change came between (the write moves the count by two, at its start and its end).
  // The settings file is read back after every write of it.
  uint64_t generation = 0;
  {
    std::lock_guard lock(memo_->mutex);
    if (!memo_->claimed || memo_->generation != before + 2) return;
    generation = memo_->generation;
  }
  remember(*key, generation, &data);
}

bool DeviceRoot::write(const std::string& devicePath, const std::string& data, bool durable,
                       std::error_code& error) const {
  error.clear();
  const Change change(*memo_);
  const auto fail = [&error](int e) {
    error = errnoCode(e);
    return false;
  };
  std::string plainParent;
  const auto target = resolve(devicePath, &plainParent);
  if (!target || *target == folder_) return fail(EACCES);
  std::error_code ec;
  if (!plainParent.empty()) noteFolderChain(plainParent);
  if (plainParent.empty() || !knownFolder(plainParent)) {
    fs::create_directories(target->parent_path(), ec);
    if (ec) return fail(ec.value());
    if (!plainParent.empty()) rememberFolder(plainParent);
  }
  // Each counted call either fails by plan, with errno set, or is made.
  const auto counted = [this](auto call) { return injectFault() ? -1 : call(); };
  // Writes the whole of `data` to `fd` (flushed when durable) and closes it: 0, or the errno of
  // the first call that failed.
  const auto fill = [&](int fd) {
    int failure = 0;
    for (size_t done = 0; done < data.size() && failure == 0;) {
      const ssize_t n = counted([&] {
        return static_cast<int>(
            ::write(fd, data.data() + done, std::min<size_t>(data.size() - done, 1 << 30)));
      });
      if (n < 0) {
        if (errno != EINTR) failure = errno;
        continue;
      }
      done += static_cast<size_t>(n);
    }
    if (durable && failure == 0 && counted([&] { return ::fsync(fd); }) != 0) failure = errno;
    // close releases the descriptor even when it reports an error, so a planned failure of it
    // still closes it for real.
    const bool closeFaulted = injectFault();
    const int closeError = closeFaulted ? errno : 0;
    if ((::close(fd) != 0 || closeFaulted) && failure == 0)
      failure = closeFaulted ? closeError : errno;
    return failure;
  };

  // A root being filled before anything runs on it has no reader to see a file half-written: a
  // file not there yet is written in place (O_EXCL: never through a link, never over anything).
  // One already there is replaced the way every write replaces it.
  if (!durable) {
    const int fd = counted([&] {
      return ::open(target->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    });
    if (fd >= 0) {
      if (const int failure = fill(fd); failure != 0) {
        ::unlink(target->c_str());
        return fail(failure);
      }
      noteFile(devicePath);
      return true;
    }
    if (errno != EEXIST) return fail(errno);
  }

  // A folder in the way would only show at the rename: refuse before any temporary file exists.
  struct stat st {};
  if (::lstat(target->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return fail(EISDIR);
  // A root being filled before anything runs on it holds no earlier write's temporary file.
  if (durable && firstSweep(target->string())) removeLeftoverTemporaries(*target);

  fs::path temporary;
  std::optional<WritingMark> mark;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = temporaryNameFor(*target);
    mark.emplace(temporary.string());
    fd = counted(
        [&] { return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644); });
    if (fd < 0) {
      const int e = errno;
      mark.reset();
      if (e != EEXIST) return fail(e);
    }
  }
  if (fd < 0) return fail(EEXIST);

  // The data must be on disk before the rename makes them visible: otherwise a crash could
  // leave a complete-looking but empty settings file.
  int failure = fill(fd);
  // A symbolic link at the target itself is replaced, not written through, as atomic writes on
  // the phone do.
  if (failure == 0 && counted([&] { return ::rename(temporary.c_str(), target->c_str()); }) != 0)
    failure = errno;
  if (failure != 0) {
    ::unlink(temporary.c_str());
    return fail(failure);
  }
  mark.reset();
  noteFile(devicePath);
  if (!durable) return true;
  // Make the rename itself durable. The new file is in place whatever happens here, and readers
  // already see it, so the write has happened: the answer is yes, and `error` tells the caller
  // that it may not survive a power loss.
  Descriptor dir{counted(
      [&] { return ::open(target->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); })};
  if (dir.fd < 0 || counted([&] { return ::fsync(dir.fd); }) != 0) error = errnoCode(errno);
  return true;
}

bool DeviceRoot::remove(const std::string& devicePath) const {
  const Change change(*memo_);
  const auto host = resolve(devicePath);
  if (!host || *host == folder_) return false;
  std::error_code ec;
  const bool removed = fs::remove(*host, ec) && !ec;
  // What was removed may have been a folder.
  std::lock_guard lock(memo_->mutex);
  memo_->folders.clear();
  if (removed) memo_->files.erase(host->lexically_relative(folder_).string());
  return removed;
}

void DeviceRoot::noteFile(const std::string& devicePath) const {
  std::lock_guard lock(memo_->mutex);
  if (!memo_->claimed) return;
  if (const auto relative = lexicalPath(devicePath)) memo_->files.insert(*relative);
}

void DeviceRoot::noteFolderChain(const std::string& relativeFolder) const {
  std::lock_guard lock(memo_->mutex);
  if (!memo_->claimed) return;
  for (std::string_view folder = relativeFolder; !folder.empty(); folder = parentOf(folder))
    if (!memo_->folderChains.emplace(folder).second) break;
}

bool DeviceRoot::removeWhatItMade() const {
  const Change change(*memo_);
  std::lock_guard lock(memo_->mutex);
  if (!memo_->claimed) return false;
  for (const std::string& file : memo_->files) ::unlink(hostPath(file).c_str());
  // Deepest first; a folder that still holds something stays.
  for (auto it = memo_->folderChains.rbegin(); it != memo_->folderChains.rend(); ++it)
    ::rmdir(hostPath(*it).c_str());
  memo_->files.clear();
  memo_->folderChains.clear();
  memo_->folders.clear();
  memo_->reads.clear();
  const Descriptor probe{::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  return probe.fd >= 0 && isEmptyFolder(probe.fd);
}

bool DeviceRoot::firstSweep(const std::string& target) const {
  std::lock_guard lock(memo_->mutex);
  return !memo_->claimed || memo_->swept.insert(target).second;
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
