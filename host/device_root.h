// The phone's file system: a real folder on the host standing for "/". Every absolute path the
// system uses resolves inside it; no path (through "..", or a symbolic link) can leave it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace host {

class DeviceRoot {
 public:
  // `folder` is created if missing.
  explicit DeviceRoot(std::filesystem::path folder);

  const std::filesystem::path& folder() const { return folder_; }
  // The largest property-list file the device's readers take (DeviceInfo::maxPlistBytes).
  size_t plistLimit() const { return plistLimit_; }
  void setPlistLimit(size_t bytes) { plistLimit_ = bytes; }

  // The host path for a device path, or nothing when the device path is not absolute or would
  // leave the root (lexically through "..", or through a symbolic link on the way).
  std::optional<std::filesystem::path> resolve(const std::string& devicePath) const;

  bool exists(const std::string& devicePath) const;  // false for paths that cannot resolve
  // The whole of a regular file. A file larger than `maxBytes` is refused by its size, before
  // any of it is read. The phone's programs run as the owner of the files they share, so a file
  // whose owner may not read it (mode 000, say) is refused even when the host runs as root.
  std::optional<std::string> read(const std::string& devicePath,
                                  size_t maxBytes = std::numeric_limits<size_t>::max()) const;
  // Writes the whole file, creating parent folders. Atomic: the data go to a temporary file in the
  // same folder, are flushed to disk, and the temporary file is renamed over the target.
  // Returns false (and leaves any previous file in place) on failure; `error` then says why.
  // Once the new file is in place the answer is true: if the folder could not be flushed after
  // the rename, `error` says why (the change is seen but may not survive a power loss).
  // Temporary files of this file that an earlier, interrupted write left are removed first.
  bool writeAtomically(const std::string& devicePath, const std::string& data) const;
  bool writeAtomically(const std::string& devicePath, const std::string& data,
                       std::error_code& error) const;
  // The same write for a root being filled before anything runs on it (a device's files before
  // boot), without the flushes that make the replacement survive a power loss: such a root is
  // made for one run and removed after it, so durability would only cost time. With no reader
  // yet, a file not there is written in place (no temporary file, no rename; a failed write
  // leaves no file); one already there is replaced as writeAtomically replaces it.
  bool install(const std::string& devicePath, const std::string& data) const;
  bool remove(const std::string& devicePath) const;

  // Claims the folder: from now on nothing changes it but this root and its copies (a folder the
  // run made for itself, or one it holds under its lock). A claimed root answers the read of a
  // file it has read since its last change, or that its last change wrote, from what it read or
  // wrote, without reading again; an unclaimed one reads every time, since another program may
  // have written the folder. Shared by copies.
  void claim() const;
  bool claimed() const;
  // Counts the changes made through this root and its copies (writes, installs, removals): a
  // changed count proves the files may have changed.
  uint64_t generation() const;
  // Removes from a claimed root what was written through it since the claim: the files, then the
  // folders they went into, deepest first, without listing any folder (a folder that still holds
  // something stays). True when the root's folder is then empty; false for an unclaimed root.
  // For a root made for one run, before its folder goes.
  bool removeWhatItMade() const;
  // Names (not paths) of the entries of a device folder, sorted; empty when absent.
  std::vector<std::string> list(const std::string& deviceFolder) const;

  // Fault injection, for tests. Only the file-system calls of writes are counted, in the order a
  // write makes them: the temporary file's open, each write, its fsync, its close, the rename,
  // the folder's open and the folder's fsync (an install of a new file: its open, each write,
  // its close). failCall(n, e) makes the n-th such call from now
  // (n >= 1) fail with errno `e` without being made; failCall(0, 0) withdraws the fault. The
  // plan is shared by copies of this root and changes no file, so it is set on a const root.
  void failCall(uint64_t n, int error) const;
  bool faultPending() const;      // a fault is planned and has not fired yet
  uint64_t countedCalls() const;  // counted calls made so far
  // The same for reads, planned apart: failRead(n, e) makes the n-th read(2) of a file's bytes
  // from now fail with errno `e` (opening and sizing the file are not counted); failRead(0, 0)
  // withdraws it.
  void failRead(uint64_t n, int error) const;

 private:
  struct Faults;
  struct Memo;
  class RootHandle;
  // Marks a change through the root for as long as it lives: the generation moves at its start
  // and again at its end, so a read that overlaps the change is never remembered.
  class Change;
  // Whether a read fault is planned and has not fired: reads then bypass what a claimed root
  // remembers, so that the planned read(2) is still the n-th one made.
  bool readFaultPlanned() const;
  // In a claimed root: keeps what a read at `generation` found (`bytes`, or null for no file),
  // unless a change began since.
  void remember(const std::string& key, uint64_t generation, const std::string* bytes) const;
  // In a claimed root, after a write that put `data` in place: the file's bytes, as the next read
  // would find them (a file this process creates is its owner's to read), when nothing but the
  // write changed the root since the count was `before`.
  void rememberWritten(const std::string& devicePath, const std::string& data,
                       uint64_t before) const;
  // resolve, also naming in `plainParent` the path's parent folder (relative to the root) when
  // every part of it that exists is a folder reached through no link; empty otherwise.
  std::optional<std::filesystem::path> resolve(const std::string& devicePath,
                                               std::string* plainParent) const;
  // The host path of a path relative to the root, in lexicalPath's form.
  std::string hostPath(std::string_view relative) const;
  // In a claimed root: whether `relative` is a folder already found plain, and remembering one.
  bool knownFolder(const std::string& relative) const;
  // The deepest of `relative` and the folders holding it that is known plain; empty for none.
  std::string deepestKnownFolder(const std::string& relative) const;
  void rememberFolder(const std::string& relative) const;
  // Whether a write of `target` (a host path) must look for its leftover temporary files: always
  // in an unclaimed root, the first time since the claim in a claimed one.
  bool firstSweep(const std::string& target) const;
  // In a claimed root, for removeWhatItMade: a file written, and a folder (with the folders that
  // hold it) written into.
  void noteFile(const std::string& devicePath) const;
  void noteFolderChain(const std::string& relativeFolder) const;
  // Whether the next counted call (of a write, or a read) is to fail; sets errno when it is.
  bool injectFault() const;
  bool injectReadFault() const;
  // A descriptor for a device path opened with `flags`, never outside the root; -1 on failure.
  int openConfined(const std::string& devicePath, int flags) const;
  bool write(const std::string& devicePath, const std::string& data, bool durable,
             std::error_code& error) const;

  std::filesystem::path folder_;
  size_t plistLimit_ = size_t{16} << 20;
  std::shared_ptr<Faults> faults_;
  std::shared_ptr<Memo> memo_;
  std::shared_ptr<RootHandle> handle_;  // the root folder, open, for confined look-ups
};

}  // namespace host
