#include "host/device_root.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

class DeviceRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter and the process id make the base name unique both for repeats of one test within
    // a process and across processes run at the same time.
    static std::atomic<int> counter{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    base_ =
        fs::temp_directory_path() / ("tactora-device-root-" + std::string(info->name()) + "-" +
                                     std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Clears whatever an earlier process with the same id and counter left behind.
    fs::remove_all(base_);
    // The phone's root and, beside it, a folder standing for the rest of the host.
    outside_ = base_ / "outside";
    fs::create_directories(outside_);
    // Every escape test ends by checking that this file keeps its bytes and is the only entry of
    // outside_.
    writeHostFile(outside_ / "secret", "host data");
  }
  void TearDown() override { fs::remove_all(base_); }

  static void writeHostFile(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
  }
  static std::string readHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Lists the names of one folder, not recursively, sorted so that comparisons do not depend on
  // the order the file system gives.
  static std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path base_;
  fs::path outside_;
};

TEST_F(DeviceRootTest, CreatesItsFolder) {
  const DeviceRoot root(base_ / "phone" / "nested");
  EXPECT_TRUE(fs::is_directory(base_ / "phone" / "nested"));
  EXPECT_TRUE(root.exists("/"));
}

TEST_F(DeviceRootTest, ResolvesPathsInsideTheRootLexically) {
  const DeviceRoot root(base_ / "phone");
  struct Case {
    const char* devicePath;
    const char* expected;  // relative to the root folder
  };
  const std::vector<Case> cases = {
      {"/var/mobile/Library", "var/mobile/Library"},
      {"/var/./mobile//Library/", "var/mobile/Library"},
      {"/var/mobile/../root", "var/root"},
      {"/a/b/../../c", "c"},
      {"/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.devicePath);
    const auto host = root.resolve(c.devicePath);
    ASSERT_TRUE(host.has_value());
    // "/" names the root folder itself, which is why an empty expectation compares with folder()
    // alone.
    EXPECT_EQ(*host, *c.expected ? root.folder() / c.expected : root.folder());
  }
}

TEST_F(DeviceRootTest, RefusesPathsThatAreRelativeOrClimbOut) {
  const DeviceRoot root(base_ / "phone");
  const std::vector<std::string> paths = {
      "",
      "var/mobile",
      "./var",
      "/..",
      "/../outside/secret",
      "/var/../../outside/secret",
      "/var/mobile/../../../outside",
      std::string("/var/mobile\0/../../outside", 26),
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(root.resolve(path).has_value());
    EXPECT_FALSE(root.read(path).has_value());
    EXPECT_FALSE(root.exists(path));
    EXPECT_FALSE(root.writeAtomically(path, "x"));
  }
  EXPECT_EQ(readHostFile(outside_ / "secret"), "host data");
  EXPECT_EQ(entries(outside_), std::vector<std::string>{"secret"});
}

TEST_F(DeviceRootTest, RefusesSymbolicLinksThatLeadOut) {
  const DeviceRoot root(base_ / "phone");
  const fs::path folder = root.folder();
  fs::create_directories(folder / "var" / "inner");
  fs::create_symlink(outside_, folder / "var" / "escape");                  // absolute, out
  fs::create_symlink("../outside", folder / "relative-escape");             // relative, out
  fs::create_symlink(outside_ / "secret", folder / "var" / "secret-link");  // a file outside
  fs::create_symlink(folder / "var" / "escape", folder / "chained");        // via another link
  fs::create_symlink(outside_ / "missing", folder / "dangling");            // leads nowhere yet
  // Two links that lead to each other: following them never ends, so the look-up has to refuse
  // rather than loop.
  fs::create_symlink("loop-b", folder / "loop-a");
  fs::create_symlink("loop-a", folder / "loop-b");

  for (const char* path :
       {"/var/escape/secret", "/var/escape", "/var/escape/new-file", "/relative-escape/secret",
        "/var/secret-link", "/chained/secret", "/dangling", "/dangling/new-file", "/loop-a/x"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(root.resolve(path).has_value());
    EXPECT_FALSE(root.read(path).has_value());
    EXPECT_FALSE(root.writeAtomically(path, "overwritten"));
    EXPECT_TRUE(root.list(path).empty());
  }
  EXPECT_EQ(readHostFile(outside_ / "secret"), "host data");
  EXPECT_EQ(entries(outside_), std::vector<std::string>{"secret"});
}

TEST_F(DeviceRootTest, FollowsSymbolicLinksThatStayInside) {
  // The phone has such links: /var stands for /private/var.
  const DeviceRoot root(base_ / "phone");
  fs::create_directories(root.folder() / "private" / "var");
  // A relative link that stays inside: writes through /var land in private/var and read back under
  // either name.
  fs::create_symlink("private/var", root.folder() / "var");
  ASSERT_TRUE(root.writeAtomically("/var/mobile/settings", "on"));
  EXPECT_EQ(readHostFile(root.folder() / "private" / "var" / "mobile" / "settings"), "on");
  EXPECT_EQ(root.read("/private/var/mobile/settings"), "on");
}

TEST_F(DeviceRootTest, RootGivenThroughALinkStillWorks) {
  fs::create_directories(base_ / "real-phone");
  fs::create_symlink(base_ / "real-phone", base_ / "phone-link");
  // The root folder itself may be reached through a link; the link is not judged as one that leads
  // out.
  const DeviceRoot root(base_ / "phone-link");
  ASSERT_TRUE(root.writeAtomically("/var/file", "data"));
  EXPECT_EQ(readHostFile(base_ / "real-phone" / "var" / "file"), "data");
}

TEST_F(DeviceRootTest, AtomicWriteReplacesContentAndLeavesNoTemporaryFile) {
  const DeviceRoot root(base_ / "phone");
  const std::string path = "/var/mobile/Library/Preferences/com.example.plist";
  // The first content is longer than the second, so a write into the old file without truncation
  // would leave a tail that the read below would show.
  ASSERT_TRUE(root.writeAtomically(path, "first version, longer than the second"));
  ASSERT_TRUE(root.writeAtomically(path, "second"));
  EXPECT_EQ(root.read(path), "second");
  EXPECT_EQ(entries(root.folder() / "var/mobile/Library/Preferences"),
            std::vector<std::string>{"com.example.plist"});
}

TEST_F(DeviceRootTest, WriteCreatesMissingFolders) {
  const DeviceRoot root(base_ / "phone");
  ASSERT_FALSE(root.exists("/var/mobile/Library"));
  ASSERT_TRUE(root.writeAtomically("/var/mobile/Library/Preferences/a.plist", "a"));
  EXPECT_TRUE(fs::is_directory(root.folder() / "var/mobile/Library/Preferences"));
  EXPECT_EQ(root.read("/var/mobile/Library/Preferences/a.plist"), "a");
}

TEST_F(DeviceRootTest, WriteKeepsBinaryDataIntact) {
  const DeviceRoot root(base_ / "phone");
  std::string data;
  // Over 192 KiB and not a whole number of 64 KiB blocks, and since 131 is odd, i*131 % 256 runs
  // through every byte value including zero, so a write cut short at a NUL or at a block edge
  // would show.
  for (int i = 0; i < 3 * 65536 + 7; ++i) data += static_cast<char>(i * 131 % 256);
  ASSERT_TRUE(root.writeAtomically("/blob", data));
  EXPECT_EQ(root.read("/blob"), data);
  ASSERT_TRUE(root.writeAtomically("/empty", ""));
  // An empty file reads as an empty string, not as a missing file.
  EXPECT_EQ(root.read("/empty"), "");
}

TEST_F(DeviceRootTest, FailedWriteLeavesNoTemporaryFileAndKeepsWhatWasThere) {
  const DeviceRoot root(base_ / "phone");
  fs::create_directories(root.folder() / "prefs" / "taken" / "child");
  ASSERT_TRUE(root.writeAtomically("/prefs/file", "old"));
  struct Case {
    const char* path;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"/prefs/taken", "a folder is in the way"},
      {"/prefs/file/below", "a file stands where a folder should be"},
      {"/", "the root itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(root.writeAtomically(c.path, "new"));
    EXPECT_FALSE(root.install(c.path, "new")) << "installed";
  }
  // After the failed writes and installs the folder holds only what was there before: no temporary
  // file is left behind.
  EXPECT_EQ(entries(root.folder() / "prefs"), (std::vector<std::string>{"file", "taken"}));
  EXPECT_EQ(root.read("/prefs/file"), "old");
  EXPECT_TRUE(fs::is_directory(root.folder() / "prefs" / "taken" / "child"));
}

TEST_F(DeviceRootTest, ReadFailsForWhatIsNotAReadableFile) {
  const DeviceRoot root(base_ / "phone");
  fs::create_directories(root.folder() / "folder");
  for (const char* path : {"/missing", "/missing/deeper", "/folder", "/"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(root.read(path).has_value());
  }
}

TEST_F(DeviceRootTest, ListGivesSortedNamesOrNothing) {
  const DeviceRoot root(base_ / "phone");
  for (const char* name : {"b.plist", "a.plist", "C.plist", "sub/inner"}) {
    ASSERT_TRUE(root.writeAtomically(std::string("/dir/") + name, "x"));
  }
  // Sorted by byte value, so "C.plist" comes before "a.plist"; a folder made by a write appears
  // under its own name.
  EXPECT_EQ(root.list("/dir"), (std::vector<std::string>{"C.plist", "a.plist", "b.plist", "sub"}));
  EXPECT_EQ(root.list("/dir/sub"), std::vector<std::string>{"inner"});
  EXPECT_TRUE(root.list("/missing").empty());
  EXPECT_TRUE(root.list("/dir/a.plist").empty());
}

TEST_F(DeviceRootTest, RemoveDeletesOnceAndNeverTheRoot) {
  const DeviceRoot root(base_ / "phone");
  ASSERT_TRUE(root.writeAtomically("/var/file", "x"));
  EXPECT_TRUE(root.remove("/var/file"));
  EXPECT_FALSE(root.exists("/var/file"));
  EXPECT_FALSE(root.remove("/var/file"));
  EXPECT_FALSE(root.remove("/"));
  EXPECT_FALSE(root.remove("/../outside/secret"));
  EXPECT_TRUE(fs::is_directory(root.folder()));
  EXPECT_TRUE(fs::exists(outside_ / "secret"));
}

TEST_F(DeviceRootTest, ReadRefusesAFileOverTheLimitByItsSize) {
  const DeviceRoot root(base_ / "phone");
  ASSERT_TRUE(root.writeAtomically("/small", std::string(100, 'x')));
  EXPECT_EQ(root.read("/small", 100), std::string(100, 'x'));
  EXPECT_FALSE(root.read("/small", 99).has_value());
  // A sparse file of 64 GiB: reading it before judging its size could not finish.
  const fs::path huge = root.folder() / "huge";
  {
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Grows the file to 64 GiB (64 << 30) without writing data; with a limit of 16 MiB (16 << 20)
    // the refusal must come from the file's size, judged before any byte is read.
    ASSERT_EQ(::ftruncate(fd, off_t{64} << 30), 0);
    ::close(fd);
  }
  EXPECT_FALSE(root.read("/huge", size_t{16} << 20).has_value());
}

// A link given as an absolute host path that stays inside the root is followed, as the rule
// for links says, whichever way the look-up is made.
TEST_F(DeviceRootTest, FollowsAnAbsoluteLinkThatStaysInside) {
  const DeviceRoot root(base_ / "phone");
  ASSERT_TRUE(root.writeAtomically("/private/data/file", "inside"));
  // The link's target is an absolute host path, yet it lies inside the root, so it is followed.
  fs::create_symlink(root.folder() / "private" / "data", root.folder() / "data");
  EXPECT_EQ(root.read("/data/file"), "inside");
  EXPECT_TRUE(root.exists("/data/file"));
  EXPECT_FALSE(root.exists("/data/missing"));
}

// A root filled before boot gets the same files without the flushes, and a new file without a
// temporary file to rename: its open, its write and its close are all the calls it makes, where a
// durable write makes seven.
TEST_F(DeviceRootTest, InstallWritesANewFileInPlaceWithoutFlushingIt) {
  const DeviceRoot root(base_ / "phone");
  ASSERT_TRUE(root.install("/prefs/installed.plist", "installed"));
  // The install is the first thing this root does, so the count so far is the install's alone.
  const uint64_t installCalls = root.countedCalls();
  ASSERT_TRUE(root.writeAtomically("/prefs/written.plist", "written"));
  EXPECT_EQ(root.read("/prefs/installed.plist"), "installed");
  EXPECT_EQ(root.read("/prefs/written.plist"), "written");
  EXPECT_EQ(installCalls, 3u) << "open, write, close";
  EXPECT_EQ(root.countedCalls() - installCalls, 7u);
  EXPECT_EQ(entries(root.folder() / "prefs"),
            (std::vector<std::string>{"installed.plist", "written.plist"}))
      << "no temporary file is left";
}

// Whichever call of an install fails, the answer is no and no file is left, not even a short one.
TEST_F(DeviceRootTest, AFailedInstallOfANewFileLeavesNoFile) {
  const DeviceRoot root(base_ / "phone");
  const std::string data(100'000, 'x');
  // failCall(n, ENOSPC) arms a fault for the nth counted call. If it is still pending after the
  // install, the install made fewer than n calls, so the fault is disarmed with failCall(0, 0) and
  // the install must have succeeded. The loop stops at n = 4, so each of calls 1 to 3 was made to
  // fail once; the limit of 50 stops a loop that would never end.
  uint64_t n = 1;
  for (;; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n));
    ASSERT_LT(n, 50u) << "an install that never ends";
    root.failCall(n, ENOSPC);
    const bool ok = root.install("/prefs/new.plist", data);
    if (root.faultPending()) {
      root.failCall(0, 0);
      EXPECT_TRUE(ok);
      EXPECT_EQ(root.read("/prefs/new.plist"), data);
      break;
    }
    EXPECT_FALSE(ok);
    // Whichever call failed, the folder is empty: no short file and no temporary file.
    EXPECT_TRUE(entries(root.folder() / "prefs").empty());
  }
  EXPECT_EQ(n, 4u) << "open, write, close";
}

// What is already there is replaced, not written into: a link at the path gives way to the new
// file, and the file it led to keeps its bytes.
TEST_F(DeviceRootTest, InstallReplacesALinkInsteadOfWritingThroughIt) {
  const DeviceRoot root(base_ / "phone");
  ASSERT_TRUE(root.install("/prefs/real.plist", "real"));
  fs::create_symlink("real.plist", root.folder() / "prefs" / "link.plist");
  ASSERT_TRUE(root.install("/prefs/link.plist", "new"));
  EXPECT_EQ(readHostFile(root.folder() / "prefs" / "real.plist"), "real");
  // The link itself has given way to a regular file, and real.plist still holds "real".
  EXPECT_FALSE(fs::is_symlink(root.folder() / "prefs" / "link.plist"));
  EXPECT_EQ(root.read("/prefs/link.plist"), "new");
  EXPECT_EQ(entries(root.folder() / "prefs"),
            (std::vector<std::string>{"link.plist", "real.plist"}));
}

TEST_F(DeviceRootTest, WritingToAFolderFailsBeforeAnyTemporaryFile) {
  const DeviceRoot root(base_ / "phone");
  fs::create_directories(root.folder() / "prefs" / "settings.plist");
  std::error_code error;
  EXPECT_FALSE(root.writeAtomically("/prefs/settings.plist", "data", error));
  // The error reports the folder in the way, and a count of zero shows the check comes before any
  // counted call.
  EXPECT_EQ(error, std::errc::is_a_directory);
  EXPECT_EQ(root.countedCalls(), 0u) << "no temporary file was opened";
  EXPECT_EQ(entries(root.folder() / "prefs"), std::vector<std::string>{"settings.plist"});
}

// A write killed between its temporary file and the rename leaves the temporary file; the next
// write of that file removes it. Temporary files of writers still running stay, and so does
// whatever is not a temporary file of the file being written: the folder is shared.
TEST_F(DeviceRootTest, TheNextWriteOfAFileRemovesItsTemporaryFilesOfWritesThatDied) {
  const DeviceRoot root(base_ / "phone");
  ASSERT_TRUE(root.writeAtomically("/prefs/settings.plist", "old"));
  const fs::path prefs = root.folder() / "prefs";
  // A writer process that died after making its temporary file.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string name =
        (prefs / (".settings.plist.tmp-" + std::to_string(::getpid()) + "-0")).string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ::_exit(fd >= 0 && ::write(fd, "half", 4) == 4 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string dead = ".settings.plist.tmp-" + std::to_string(child) + "-0";
  // Of the same dead process, for another file, and another program's file of the same shape.
  const std::string deadOther = ".other.plist.tmp-" + std::to_string(child) + "-1";
  const std::string foreign = ".cache.db.tmp-" + std::to_string(child) + "-2";
  // One of this process that no write of it holds, and one of a process that is running (init).
  const std::string ours = ".settings.plist.tmp-" + std::to_string(::getpid()) + "-999999";
  const std::string running = ".settings.plist.tmp-1-7";
  for (const std::string& name : {deadOther, foreign, ours, running})
    writeHostFile(prefs / name, "half");
  // Names of other patterns are not temporary files.
  for (const char* name : {".settings.plist.tmp-x-1", "settings.plist.tmp-12-1",
                           ".settings.plist.tmp-12-1.tmp-3", ".keep"})
    writeHostFile(prefs / name, "kept");
  // The installed file, the dead child's leftover, the four files written in the loop before, and
  // the four names of other patterns.
  ASSERT_EQ(entries(prefs).size(), 10u);

  // Writing other.plist removes only deadOther: leftovers of settings.plist, and foreign, which
  // belongs to another file, stay.
  ASSERT_TRUE(root.writeAtomically("/prefs/other.plist", "new"));
  std::vector<std::string> left = {dead,
                                   foreign,
                                   ours,
                                   running,
                                   ".keep",
                                   ".settings.plist.tmp-x-1",
                                   "settings.plist.tmp-12-1",
                                   ".settings.plist.tmp-12-1.tmp-3",
                                   "other.plist",
                                   "settings.plist"};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(entries(prefs), left) << "only the other file's leftover is gone";

  // Now dead and ours go, while running (pid 1 is alive) and the names of other patterns stay.
  ASSERT_TRUE(root.writeAtomically("/prefs/settings.plist", "new"));
  std::erase(left, dead);
  std::erase(left, ours);
  EXPECT_EQ(entries(prefs), left);
  EXPECT_EQ(root.read("/prefs/settings.plist"), "new");
}

}  // namespace
}  // namespace host
