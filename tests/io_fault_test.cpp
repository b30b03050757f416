// File-system faults in the middle of a settings write: the device root fails one chosen call
// (a full disk, an I/O error), and the test walks that call over every call a write makes. The
// settings file must always be the old or the new complete file, no temporary file may stay,
// and the failure must reach the caller: the write answers no, the pane posts nothing and tells
// the user, and the trace says why. A failure after the rename leaves the new file, which every
// reader must learn of. Reads fail too, and a file that cannot be read is never written over.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/device_root.h"
#include "host/foundation.h"
#include "host/plist.h"
#include "host/process.h"
#include "host/world.h"
#include "pane_test_support.h"
#include "sim/settings_app.h"
#include "sim_test_support.h"
#include "support/installed_phone.h"
#include "temp_root.h"

namespace {

namespace fs = std::filesystem;
using host::PDict;
using host::PValue;

constexpr const char* kChanged = "tc8_setting_updated";
constexpr const char* kPreferences = "/var/mobile/Library/Preferences";

std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string hostBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void setHostBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

struct FaultCase {
  const char* name;
  int error;
  const char* errorName;  // as the trace shows it
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const std::vector<FaultCase> kFaults = {{"DiskFull", ENOSPC, "ENOSPC"}, {"IoError", EIO, "EIO"}};

// --- The device root alone ------------------------------------------------------------------

class RootWriteFaults : public ::testing::TestWithParam<FaultCase> {};

// The calls a write makes, as the root documents them: open, write, fsync, close, rename (the
// fifth: the new file is visible from then on), then the folder's open and fsync.
TEST_P(RootWriteFaults, EveryCallThatFailsLeavesOldOrNewAndIsReported) {
  const FaultCase& c = GetParam();
  testing_support::TempRoot folder;
  const host::DeviceRoot root(folder.path());
  const std::string path = std::string(kPreferences) + "/example.plist";
  const std::string oldData = "the old file, longer than the new one";
  const std::string newData = "the new file";
  constexpr uint64_t kRenameCall = 5;

  uint64_t n = 1;
  for (;; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n));
    ASSERT_LT(n, 50u) << "a write that never ends";
    ASSERT_TRUE(root.writeAtomically(path, oldData));
    root.failCall(n, c.error);
    std::error_code error;
    const bool ok = root.writeAtomically(path, newData, error);
    if (root.faultPending()) {
      // The write made fewer than n calls: every call has been failed once.
      root.failCall(0, 0);
      EXPECT_TRUE(ok);
      EXPECT_EQ(root.read(path), newData);
      break;
    }
    // After the rename the new file is in place: the write has happened, and only the error
    // says that the folder was not flushed.
    EXPECT_EQ(ok, n > kRenameCall);
    EXPECT_EQ(error, std::error_code(c.error, std::generic_category()));
    EXPECT_EQ(root.read(path), n <= kRenameCall ? oldData : newData);
    EXPECT_EQ(entries(root.folder() / "var/mobile/Library/Preferences"),
              std::vector<std::string>{"example.plist"});
  }
  EXPECT_EQ(n, 8u) << "open, write, fsync, close, rename, folder open, folder fsync";
}

INSTANTIATE_TEST_SUITE_P(Faults, RootWriteFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RootWriteFaults, OnlyTheCallsOfWritesAreCounted) {
  testing_support::TempRoot folder;
  const host::DeviceRoot root(folder.path());
  ASSERT_TRUE(root.writeAtomically("/file", "data"));
  const uint64_t afterWrite = root.countedCalls();
  EXPECT_EQ(afterWrite, 7u);
  root.failCall(1, EIO);
  EXPECT_EQ(root.read("/file"), "data");
  EXPECT_TRUE(root.exists("/file"));
  EXPECT_EQ(root.list("/"), std::vector<std::string>{"file"});
  EXPECT_EQ(root.countedCalls(), afterWrite);
  EXPECT_TRUE(root.faultPending());
  EXPECT_FALSE(root.writeAtomically("/file", "new"));
  EXPECT_FALSE(root.faultPending());
  EXPECT_EQ(root.read("/file"), "data");
}

// Reads fail by plan too, apart from writes, and a file its owner may not read is refused
// whoever runs the simulator: the phone's programs are that owner.
TEST(RootReadFaults, ThePlannedReadFailsOnceAndAnUnreadableModeIsRefused) {
  testing_support::TempRoot folder;
  const host::DeviceRoot root(folder.path());
  ASSERT_TRUE(root.writeAtomically("/file", "data"));
  const uint64_t writeCalls = root.countedCalls();
  root.failRead(1, EIO);
  EXPECT_FALSE(root.read("/file").has_value());
  EXPECT_EQ(root.read("/file"), "data") << "one read failed, not every later one";
  EXPECT_EQ(root.countedCalls(), writeCalls) << "reads do not move the writes' plan";

  fs::permissions(root.folder() / "file", fs::perms::none);
  EXPECT_TRUE(root.exists("/file"));
  EXPECT_FALSE(root.read("/file").has_value());
  fs::permissions(root.folder() / "file", fs::perms::owner_read);
  EXPECT_EQ(root.read("/file"), "data");
}

// --- Through the pane -----------------------------------------------------------------------

std::unique_ptr<simtest::TestDevice> phoneWithSettings(const PDict& settings) {
  sim::DeviceConfig config = testing_support::phoneConfig();
  testing_support::setSettingsFile(config, settings);
  return std::make_unique<testing_support::InstalledPhone>(config);
}

std::optional<PDict> settingsFile(simtest::TestDevice& d) {
  return host::dictionaryAtPath(d->world().root(), sim::kSettingsFile);
}

std::vector<host::TraceRecord> recordsOf(simtest::TestDevice& d, const std::string& op,
                                         size_t from = 0) {
  std::vector<host::TraceRecord> out;
  const auto& all = d->world().trace().records();
  for (size_t i = from; i < all.size(); ++i)
    if (all[i].op == op) out.push_back(all[i]);
  return out;
}

// The value the pane's row for `key` shows when it is displayed.
host::Json shownValue(simtest::TestDevice& d, const std::string& key) {
  for (const auto& row : d->openPane())
    if (row.contains("key") && row.at("key") == key) return row.value("value", host::Json());
  ADD_FAILURE() << "no row for " << key;
  return nullptr;
}

class PaneWriteFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PaneWriteFaults, AFailedWriteChangesNothingPostsNothingAndIsToldElseIsAnnounced) {
  const FaultCase& c = GetParam();
  const PDict before{{"vibrate", true}, {"tactora.double", 2}, {"TC-com.apple.mobilesafari", true}};
  PDict after = before;
  after["vibrate"] = false;

  uint64_t n = 1;
  for (;; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n));
    ASSERT_LT(n, 50u) << "a write that never ends";
    auto d = phoneWithSettings(before);
    ASSERT_TRUE((*d)->openPane().is_array());
    const host::DeviceRoot& root = (*d)->world().root();
    const size_t mark = d->traceSize();
    root.failCall(n, c.error);
    (*d)->paneSet("vibrate", false, kChanged);
    (*d)->runUntil((*d)->now_ns());

    const auto writes = recordsOf(*d, "writeToFile:atomically:", mark);
    ASSERT_EQ(writes.size(), 1u);
    const auto posts = recordsOf(*d, "CFNotificationCenterPostNotification", mark);
    const auto file = settingsFile(*d);
    ASSERT_TRUE(file.has_value()) << "the file is always a complete one";
    EXPECT_TRUE(*file == before || *file == after);
    EXPECT_EQ(entries((*d)->world().root().folder() / "var/mobile/Library/Preferences"),
              std::vector<std::string>{"com.brindlefox.tactora.plist"});
    if (root.faultPending()) {
      root.failCall(0, 0);
      EXPECT_EQ(writes[0].args.at("ok"), true);
      EXPECT_FALSE(writes[0].args.contains("error"));
      EXPECT_EQ(*file, after);
      EXPECT_EQ(posts.size(), 1u);
      break;
    }
    EXPECT_EQ(writes[0].args.at("path"), sim::kSettingsFile) << "the existing arguments stay";
    const auto alerts = recordsOf(*d, "device.alertShown", mark);
    if (*file == after) {
      // The folder was not flushed after the rename: the file holds the change, so every reader
      // must learn of it; the trace says the flush failed.
      EXPECT_EQ(writes[0].args.at("ok"), true);
      EXPECT_EQ(writes[0].args.at("syncError"), c.errorName);
      EXPECT_EQ(posts.size(), 1u);
      EXPECT_TRUE(alerts.empty());
    } else {
      EXPECT_EQ(writes[0].args.at("ok"), false);
      EXPECT_EQ(writes[0].args.at("error"), c.errorName);
      EXPECT_TRUE(posts.empty()) << "a failed write announces nothing";
      ASSERT_EQ(alerts.size(), 1u) << "the user is told";
      EXPECT_EQ(alerts[0].args.at("message"), panetest::english("CHANGE_NOT_SAVED"));
    }
    // The row shows what the file holds.
    EXPECT_EQ(shownValue(*d, "vibrate"), file->at("vibrate") == PValue(true));
  }
  EXPECT_GE(n, 6u) << "every call of the write was failed once";
}

INSTANTIATE_TEST_SUITE_P(Faults, PaneWriteFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// A settings file that exists and cannot be read is not an empty one: the pane must not write
// the changed key alone over every other setting, and says the change was not saved.
struct UnreadableCase {
  const char* name;
  void (*makeUnreadable)(simtest::TestDevice& d, const fs::path& file);
};
void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class PaneUnreadableFile : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(PaneUnreadableFile, IsLeftInPlaceAndTheChangeIsRefusedAloud) {
  const PDict before{{"vibrate", true}, {"tactora.double", 2}, {"TC-com.apple.mobilesafari", true}};
  auto d = phoneWithSettings(before);
  ASSERT_TRUE((*d)->openPane().is_array());
  const fs::path file = (*d)->world().root().folder() / "var/mobile/Library/Preferences" /
                        "com.brindlefox.tactora.plist";
  const std::string bytes = hostBytes(file);
  const size_t mark = d->traceSize();
  GetParam().makeUnreadable(*d, file);
  (*d)->paneSet("vibrate", false, kChanged);
  (*d)->runUntil((*d)->now_ns());

  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(hostBytes(file), bytes) << "the file is left as it was";
  for (const auto& write : recordsOf(*d, "writeToFile:atomically:", mark))
    EXPECT_EQ(write.args.at("ok"), false) << "nothing is written over it";
  EXPECT_TRUE(recordsOf(*d, "CFNotificationCenterPostNotification", mark).empty());
  const auto alerts = recordsOf(*d, "device.alertShown", mark);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].args.at("message"), panetest::english("CHANGE_NOT_SAVED"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PaneUnreadableFile,
    ::testing::Values(UnreadableCase{"ReadFails",
                                     [](simtest::TestDevice& d, const fs::path&) {
                                       d->world().root().failRead(1, EIO);
                                     }},
                      UnreadableCase{"ModeForbidsReading",
                                     [](simtest::TestDevice&, const fs::path& file) {
                                       fs::permissions(file, fs::perms::none);
                                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file is an empty dictionary, and so is one that reads but is no property list (as
// every reader takes it): the change is written.
TEST(PaneUnreadableFile, AMissingOrMalformedFileIsEmpty) {
  for (const bool malformed : {false, true}) {
    SCOPED_TRACE(malformed ? "malformed" : "missing");
    auto d = phoneWithSettings({});
    const fs::path file = (*d)->world().root().folder() / "var/mobile/Library/Preferences" /
                          "com.brindlefox.tactora.plist";
    if (malformed)
      setHostBytes(file, "not a property list");
    else
      fs::remove(file);
    const size_t mark = d->traceSize();
    (*d)->paneSet("vibrate", false, kChanged);
    EXPECT_EQ(settingsFile(*d), (PDict{{"vibrate", false}}));
    EXPECT_EQ(recordsOf(*d, "CFNotificationCenterPostNotification", mark).size(), 1u);
    EXPECT_TRUE(recordsOf(*d, "device.alertShown", mark).empty());
  }
}

// A settings path that is a folder is there and cannot be read as a file: the pane writes
// nothing over it and says the change was not saved.
TEST(PaneWriteFaults, ASettingsPathThatIsAFolderFailsVisibly) {
  auto d = phoneWithSettings({});
  const fs::path file = (*d)->world().root().folder() / "var/mobile/Library/Preferences" /
                        "com.brindlefox.tactora.plist";
  fs::remove(file);
  fs::create_directories(file / "inside");
  const size_t mark = d->traceSize();
  (*d)->paneSet("vibrate", false, kChanged);
  EXPECT_TRUE(recordsOf(*d, "writeToFile:atomically:", mark).empty());
  EXPECT_TRUE(recordsOf(*d, "CFNotificationCenterPostNotification", mark).empty());
  EXPECT_EQ(recordsOf(*d, "device.alertShown", mark).size(), 1u);
  EXPECT_EQ(entries(file.parent_path()), std::vector<std::string>{"com.brindlefox.tactora.plist"});
  EXPECT_TRUE(fs::is_directory(file / "inside"));
}

// --- host::writeToFile inside a process -----------------------------------------------------

TEST(WriteToFileFaults, AnswersNoForEveryFailedCall) {
  testing_support::TempRoot folder;
  host::World world(host::DeviceInfo{}, folder.path());
  host::Process& p = world.addProcess("Test", "com.example.test");
  const std::string path = std::string(kPreferences) + "/com.example.plist";
  const PDict oldDict{{"a", 1}};
  const PDict newDict{{"a", 2}, {"b", "text"}};
  uint64_t failed = 0;
  for (uint64_t n = 1; n < 50; ++n) {
    SCOPED_TRACE("failing call " + std::to_string(n));
    ASSERT_TRUE(p.run([&] { return host::writeToFile(oldDict, path, true); }));
    world.root().failCall(n, ENOSPC);
    const bool ok = p.run([&] { return host::writeToFile(newDict, path, true); });
    if (world.root().faultPending()) {
      world.root().failCall(0, 0);
      EXPECT_TRUE(ok);
      break;
    }
    const auto now = host::dictionaryAtPath(world.root(), path);
    ASSERT_TRUE(now.has_value());
    const auto& last = world.trace().records().back();
    EXPECT_EQ(last.op, "writeToFile:atomically:");
    if (ok) {
      // Only the folder's flush after the rename failed: the write has happened.
      EXPECT_EQ(*now, newDict);
      EXPECT_EQ(last.args.at("ok"), true);
      EXPECT_EQ(last.args.at("syncError"), "ENOSPC");
      continue;
    }
    ++failed;
    EXPECT_EQ(*now, oldDict);
    EXPECT_EQ(last.args.at("ok"), false);
    EXPECT_EQ(last.args.at("error"), "ENOSPC");
  }
  EXPECT_EQ(failed, 5u) << "open, write, fsync, close, rename";
}

}  // namespace
