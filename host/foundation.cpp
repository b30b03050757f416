// Foundation's dictionary files: +[NSDictionary dictionaryWithContentsOfFile:] with the parse kept
// for unchanged bytes, and -[NSDictionary writeToFile:atomically:].
#include "host/foundation.h"

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "host/process.h"
#include "host/world.h"

namespace host {

namespace {

// The last parse of each of a few files: settings are read at every use and seldom change, so a
// read whose bytes are the same as last time reuses that parse instead of parsing again. The
// bytes are compared whole, so a changed file is always parsed afresh.
struct ParsedFile {
  std::string bytes;
  std::shared_ptr<const PDict> dict;  // null when the bytes are no dictionary
};
constexpr size_t kParsedFilesKept = 8;
std::mutex parsedMutex;
std::map<std::string, std::shared_ptr<const ParsedFile>> parsedFiles;  // by host path

std::shared_ptr<const PDict> parseDictionary(const std::string& bytes, size_t maxBytes) {
  auto value = parsePlist(bytes, maxBytes);
  if (!value || !value->dict()) return nullptr;
  return std::make_shared<const PDict>(*value->dict());
}

// errno's name, for the trace: the same on every host, unlike the message.
std::string errorName(const std::error_code& error) {
  switch (error.value()) {
    case ENOSPC:
      return "ENOSPC";
    case EIO:
      return "EIO";
    case EISDIR:
      return "EISDIR";
    case ENOTDIR:
      return "ENOTDIR";
    case EACCES:
      return "EACCES";
    case EPERM:
      return "EPERM";
    case EROFS:
      return "EROFS";
    case EDQUOT:
      return "EDQUOT";
    case ENOENT:
      return "ENOENT";
    case EEXIST:
      return "EEXIST";
    case ENAMETOOLONG:
      return "ENAMETOOLONG";
    default:
      return "errno " + std::to_string(error.value());
  }
}

}  // namespace

std::shared_ptr<const PDict> sharedDictionaryAtPath(const DeviceRoot& root,
                                                    const std::string& path) {
  // The readers' size limit is applied to the file's size, before any of it is read.
  auto bytes = root.read(path, root.plistLimit());
  if (!bytes) return nullptr;
  // Keyed by where the file is on the host: two devices' roots hold different files at the same
  // device path.
  const std::string key = root.folder().string() + '\0' + path;
  std::shared_ptr<const ParsedFile> last;
  {
    std::lock_guard lock(parsedMutex);
    auto it = parsedFiles.find(key);
    if (it != parsedFiles.end()) last = it->second;
  }
  if (last && last->bytes == *bytes) return last->dict;
  auto parsed = std::make_shared<ParsedFile>();
  parsed->dict = parseDictionary(*bytes, root.plistLimit());
  parsed->bytes = std::move(*bytes);
  std::shared_ptr<const PDict> result = parsed->dict;
  std::lock_guard lock(parsedMutex);
  if (parsedFiles.size() >= kParsedFilesKept && !parsedFiles.count(key)) parsedFiles.clear();
  parsedFiles[key] = std::move(parsed);
  return result;
}

std::optional<PDict> dictionaryAtPath(const DeviceRoot& root, const std::string& path) {
  auto dict = sharedDictionaryAtPath(root, path);
  if (!dict) return std::nullopt;
  return *dict;
}

std::optional<PDict> dictionaryWithContentsOfFile(const std::string& path) {
  return dictionaryAtPath(currentProcess().world().root(), path);
}

bool writeToFile(const PDict& dict, const std::string& path, bool atomically) {
  World& w = currentProcess().world();
  Json args{{"path", path}, {"atomically", atomically}};
  // A file the readers would refuse is never written: every reader would take it for no file at
  // all, and the next change would start from an empty dictionary.
  XmlFile file = toXmlPlistFile(PValue(dict), w.root().plistLimit());
  std::string error = file.problem;
  std::string syncError;
  if (error.empty()) {
    // The write is always whole-file; with `atomically` it is also a single replacing step,
    // which is the only way this system writes.
    std::error_code ec;
    if (!w.root().writeAtomically(path, file.xml, ec))
      error = errorName(ec);
    else if (ec)
      // The file holds the change, so the write answers yes (and the change is announced, so
      // that every reader agrees); that the folder was not flushed shows in the trace.
      syncError = errorName(ec);
  }
  args["ok"] = error.empty();
  if (!error.empty()) args["error"] = error;
  if (!syncError.empty()) args["syncError"] = syncError;
  w.recordOp("writeToFile:atomically:", std::move(args));
  return error.empty();
}

}  // namespace host
