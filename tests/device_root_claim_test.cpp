// A claimed device root answers the read of an unchanged file from what it read before: every
// change through the root (or a copy of it) is seen by the very next read, planned read faults
// fire at the same read as on an unclaimed root, and an unclaimed root reads afresh each time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/device_root.h"
#include "host/plist.h"
#include "sim/scenario/play.h"
#include "sim/settings_app.h"
#include "sim_test_support.h"
#include "support/installed_phone.h"
#include "temp_root.h"

namespace {

namespace fs = std::filesystem;
using host::DeviceRoot;

void writeBehindTheRoot(const DeviceRoot& root, const std::string& relative,
                        const std::string& data) {
  std::ofstream(root.folder() / relative, std::ios::binary | std::ios::trunc) << data;
}

// --- Changes through the root -----------------------------------------------------------------

struct ChangeCase {
  const char* name;
  std::function<void(const DeviceRoot&)> change;  // made through a copy of the claimed root
  std::optional<std::string> after;               // what the next read answers
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ClaimedRootChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ClaimedRootChange, IsSeenByTheNextRead) {
  testing_support::TempRoot folder;
  const DeviceRoot root(folder.path());
  ASSERT_TRUE(root.install("/prefs/file", "old bytes"));
  root.claim();
  ASSERT_EQ(root.read("/prefs/file"), "old bytes");
  ASSERT_EQ(root.read("/prefs/file"), "old bytes");  // now answered from what was read

  const DeviceRoot copy = root;
  const uint64_t before = root.generation();
  GetParam().change(copy);
  EXPECT_GT(root.generation(), before);
  EXPECT_EQ(root.read("/prefs/file"), GetParam().after);
  EXPECT_EQ(root.read("/prefs/./file"), GetParam().after) << "another spelling of the same path";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ClaimedRootChange,
    ::testing::Values(
        ChangeCase{
            "WriteAtomically",
            [](const DeviceRoot& r) { ASSERT_TRUE(r.writeAtomically("/prefs/file", "new")); },
            "new"},
        ChangeCase{"Install",
                   [](const DeviceRoot& r) { ASSERT_TRUE(r.install("/prefs/file", "new")); },
                   "new"},
        ChangeCase{"WriteThroughAnotherSpelling",
                   [](const DeviceRoot& r) {
                     ASSERT_TRUE(r.writeAtomically("/other/../prefs//file", "new bytes"));
                   },
                   "new bytes"},
        ChangeCase{"Remove", [](const DeviceRoot& r) { ASSERT_TRUE(r.remove("/prefs/file")); },
                   std::nullopt},
        // Same size, written within the same instant: nothing but the count can tell.
        ChangeCase{
            "SameSizeRewrite",
            [](const DeviceRoot& r) { ASSERT_TRUE(r.writeAtomically("/prefs/file", "OLD BYTES")); },
            "OLD BYTES"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only a claim lets the root answer without reading: an unclaimed folder may be written by another
// program, so even a rewrite of the same size behind the root's back is seen at once.
TEST(DeviceRootClaim, OnlyAClaimedRootAnswersWithoutReading) {
  for (const bool claimed : {false, true}) {
    SCOPED_TRACE(claimed ? "claimed" : "unclaimed");
    testing_support::TempRoot folder;
    const DeviceRoot root(folder.path());
    ASSERT_TRUE(root.install("/file", "aaaa"));
    if (claimed) root.claim();
    ASSERT_EQ(root.read("/file"), "aaaa");
    writeBehindTheRoot(root, "file", "bbbb");
    // A claim is a promise that nothing else writes the folder; this breaks it on purpose, to
    // show that the claimed root really answers from memory.
    EXPECT_EQ(root.read("/file"), claimed ? "aaaa" : "bbbb");
  }
}

// A file found missing stays missing until a change through the root: a setting never saved is
// asked for at every touch, and must appear at the very next read once it is written.
TEST(DeviceRootClaim, AMissingFileIsRememberedUntilTheNextChange) {
  const std::vector<std::pair<const char*, std::function<void(const DeviceRoot&)>>> changes = {
      {"write", [](const DeviceRoot& r) { ASSERT_TRUE(r.writeAtomically("/prefs/file", "new")); }},
      {"install", [](const DeviceRoot& r) { ASSERT_TRUE(r.install("/prefs/file", "new")); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    testing_support::TempRoot folder;
    const DeviceRoot root(folder.path());
    root.claim();
    ASSERT_FALSE(root.read("/prefs/file").has_value());
    fs::create_directories(folder.path() / "prefs");
    writeBehindTheRoot(root, "prefs/file", "behind");
    // Broken on purpose, as above: the claimed root answers "missing" from memory.
    EXPECT_FALSE(root.read("/prefs/file").has_value());
    change(DeviceRoot(root));
    EXPECT_EQ(root.read("/prefs/file"), "new");
  }
}

// A file is remembered under its place, not under the spelling of its path: every spelling of
// one file reads what the others read, and reads of two files in turn never mix them up.
TEST(DeviceRootClaim, EachSpellingOfAPathReadsTheFileItNames) {
  testing_support::TempRoot folder;
  const DeviceRoot root(folder.path());
  ASSERT_TRUE(root.install("/prefs/a", "aaaa"));
  ASSERT_TRUE(root.install("/prefs/b", "bbbb"));
  root.claim();
  const std::vector<std::pair<const char*, std::optional<std::string>>> reads = {
      {"/prefs/a", "aaaa"},   {"/prefs/b", "bbbb"},          {"/prefs//a", "aaaa"},
      {"/prefs/./b", "bbbb"}, {"/prefs/b/../a", "aaaa"},     {"/prefs/b/", "bbbb"},
      {"/prefs/a", "aaaa"},   {"/../prefs/a", std::nullopt}, {"prefs/a", std::nullopt},
      {"/prefs/b", "bbbb"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& [path, bytes] : reads) EXPECT_EQ(root.read(path), bytes) << path;
    // Broken on purpose, as above: from here on only what the root remembers answers.
    writeBehindTheRoot(root, "prefs/a", "AAAA");
    writeBehindTheRoot(root, "prefs/b", "BBBB");
  }
}

// What a claimed root wrote is what it answers next, without reading the file back: the settings
// file is read after every write of it. The promise is broken on purpose after the write, to show
// the answer comes from memory; an unclaimed root reads the disk.
TEST(DeviceRootClaim, AFileWrittenThroughTheRootIsAnsweredFromWhatWasWritten) {
  const std::vector<std::pair<const char*, std::function<bool(const DeviceRoot&)>>> writes = {
      {"write", [](const DeviceRoot& r) { return r.writeAtomically("/prefs/file", "new"); }},
      {"install", [](const DeviceRoot& r) { return r.install("/prefs/file", "new"); }},
      {"another spelling",
       [](const DeviceRoot& r) { return r.writeAtomically("/other/..//prefs/./file", "new"); }},
  };
  for (const auto& [name, write] : writes)
    for (const bool claimed : {false, true}) {
      SCOPED_TRACE(std::string(name) + (claimed ? ", claimed" : ", unclaimed"));
      testing_support::TempRoot folder;
      const DeviceRoot root(folder.path());
      ASSERT_TRUE(root.install("/prefs/file", "old"));
      if (claimed) root.claim();
      ASSERT_EQ(root.read("/prefs/file"), "old");
      ASSERT_TRUE(write(DeviceRoot(root)));
      writeBehindTheRoot(root, "prefs/file", "behind");
      EXPECT_EQ(root.read("/prefs/file"), claimed ? "new" : "behind");
      EXPECT_EQ(root.read("/prefs/file", 2), std::nullopt);  // still over a reader's limit
    }
}

// The bytes read before the claim are not trusted: the folder was anybody's until then.
TEST(DeviceRootClaim, ReadsBeforeTheClaimAreNotRemembered) {
  testing_support::TempRoot folder;
  const DeviceRoot root(folder.path());
  ASSERT_TRUE(root.install("/file", "aaaa"));
  ASSERT_EQ(root.read("/file"), "aaaa");
  writeBehindTheRoot(root, "file", "bbbb");
  root.claim();
  EXPECT_EQ(root.read("/file"), "bbbb");
}

// A remembered file larger than a reader's limit is refused by it, as a fresh read refuses it.
TEST(DeviceRootClaim, ARememberedFileStillMeetsEachReadersLimit) {
  testing_support::TempRoot folder;
  const DeviceRoot root(folder.path());
  ASSERT_TRUE(root.install("/file", "12345"));
  root.claim();
  ASSERT_EQ(root.read("/file"), "12345");
  EXPECT_FALSE(root.read("/file", 4).has_value());
  EXPECT_EQ(root.read("/file", 5), "12345");
}

// A claimed root walks a folder once; a removal through it may take the folder away, and the
// next write into it makes it again.
TEST(DeviceRootClaim, AFolderRemovedThroughTheRootIsMadeAgainByTheNextWrite) {
  testing_support::TempRoot folder;
  const DeviceRoot root(folder.path());
  root.claim();
  ASSERT_TRUE(root.writeAtomically("/a/b/file", "1"));
  ASSERT_TRUE(root.writeAtomically("/a/b/file", "2"));
  ASSERT_TRUE(root.remove("/a/b/file"));
  ASSERT_TRUE(root.remove("/a/b"));
  EXPECT_TRUE(root.install("/a/b/file", "3"));
  EXPECT_EQ(root.read("/a/b/file"), "3");
}

// What was in the folder before the claim is judged as in any root: a link that leads out is
// refused, also below a folder that an earlier write walked.
TEST(DeviceRootClaim, ALinkFromBeforeTheClaimIsStillRefused) {
  testing_support::TempRoot folder;
  testing_support::TempRoot outside;
  fs::create_directories(folder.path() / "a");
  fs::create_directory_symlink(outside.path(), folder.path() / "a" / "out");
  const DeviceRoot root(folder.path());
  root.claim();
  ASSERT_TRUE(root.writeAtomically("/a/file", "inside"));
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(root.writeAtomically("/a/out/file", "escaped"));
    EXPECT_FALSE(root.install("/a/out/deeper/file", "escaped"));
  }
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

// A temporary file that a write which died left before the claim is removed by the first write
// of its file after the claim, as in an unclaimed root.
TEST(DeviceRootClaim, TheFirstWriteAfterTheClaimRemovesALeftoverTemporaryFile) {
  testing_support::TempRoot folder;
  const DeviceRoot root(folder.path());
  ASSERT_TRUE(root.install("/prefs/settings.plist", "old"));
  const fs::path leftover =
      folder.path() / "prefs" / (".settings.plist.tmp-" + std::to_string(::getpid()) + "-999999");
  std::ofstream(leftover) << "half";
  root.claim();
  ASSERT_TRUE(root.writeAtomically("/prefs/settings.plist", "new"));
  EXPECT_FALSE(fs::exists(leftover));
}

// A root made for one run is emptied of what was written through it without listing a folder;
// what it did not write (here, a file from before the claim) stays, and the answer says so.
TEST(DeviceRootClaim, RemovesWhatItMadeAndOnlyThat) {
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before ? "with a file from before the claim" : "made for the run");
    testing_support::TempRoot folder;
    const DeviceRoot root(folder.path());
    if (before) {
      ASSERT_TRUE(root.install("/Library/old.plist", "old"));
    }
    root.claim();
    ASSERT_TRUE(root.install("/Library/Substrate/a.dylib", "a"));
    ASSERT_TRUE(root.install("/Library/Substrate/a.plist", "a"));
    ASSERT_TRUE(root.writeAtomically("/var/mobile/Library/Preferences/p.plist", "1"));
    ASSERT_TRUE(root.writeAtomically("/var/mobile/Library/Preferences/p.plist", "2"));
    ASSERT_TRUE(root.writeAtomically("/var/mobile/gone", "x"));
    ASSERT_TRUE(root.remove("/var/mobile/gone"));
    EXPECT_EQ(root.removeWhatItMade(), !before);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
      left.push_back(entry.path().lexically_relative(folder.path()).string());
    std::sort(left.begin(), left.end());
    const std::vector<std::string> expected =
        before ? std::vector<std::string>{"Library", "Library/old.plist"}
               : std::vector<std::string>{};
    EXPECT_EQ(left, expected);
    EXPECT_FALSE(root.read("/var/mobile/Library/Preferences/p.plist").has_value());
  }
}

TEST(DeviceRootClaim, AnUnclaimedRootRemovesNothing) {
  testing_support::TempRoot folder;
  const DeviceRoot root(folder.path());
  ASSERT_TRUE(root.install("/a/file", "a"));
  EXPECT_FALSE(root.removeWhatItMade());
  EXPECT_EQ(root.read("/a/file"), "a");
}

// --- Planned read faults ----------------------------------------------------------------------

// The answers of three reads after failRead(n, EIO), on a root that has read the file once.
std::vector<bool> readsAfterFault(bool claimed, uint64_t n) {
  testing_support::TempRoot folder;
  const DeviceRoot root(folder.path());
  EXPECT_TRUE(root.install("/file", "data"));
  if (claimed) root.claim();
  EXPECT_EQ(root.read("/file"), "data");
  root.failRead(n, EIO);
  std::vector<bool> answered;
  for (int i = 0; i < 3; ++i) answered.push_back(root.read("/file").has_value());
  answered.push_back(root.read("/file") == "data");
  return answered;
}

class ClaimedRootReadFault : public ::testing::TestWithParam<uint64_t> {};

// A remembered answer makes no read(2), so it could hide a planned fault or shift it to a later
// read: while a fault is planned the claimed root reads as an unclaimed one does.
TEST_P(ClaimedRootReadFault, FiresAtTheSameReadAsOnAnUnclaimedRoot) {
  const uint64_t n = GetParam();
  const std::vector<bool> unclaimed = readsAfterFault(false, n);
  EXPECT_EQ(readsAfterFault(true, n), unclaimed);
  EXPECT_EQ(std::count(unclaimed.begin(), unclaimed.begin() + 3, false), 1)
      << "exactly one of the reads fails";
  EXPECT_TRUE(unclaimed.back());
}

// Each read makes two read(2) calls (the bytes, then the end): the third call is the second
// read's first.
INSTANTIATE_TEST_SUITE_P(Nth, ClaimedRootReadFault, ::testing::Values(1u, 2u, 3u, 4u, 5u));

// --- On the phone -----------------------------------------------------------------------------

// The media server's plug-in reads the strength from the settings file at every vibration. After
// the file changes by any of the ways a run changes it, the very next touch plays the new
// strength (an iPhone 6 plays half of it; 60.0 without the key or the file).
struct StrengthCase {
  const char* name;
  std::function<void(sim::Device&)> change;
  double pulse;
};
void PrintTo(const StrengthCase& c, std::ostream* os) { *os << c.name; }

class VibrationStrengthChange : public ::testing::TestWithParam<StrengthCase> {};

std::vector<double> pulsesPlayed(simtest::TestDevice& d, size_t from) {
  std::vector<double> out;
  const auto& records = d->world().trace().records();
  for (size_t i = from; i < records.size(); ++i)
    if (records[i].op == "FigVibratorPlayVibrationWithDictionary")
      out.push_back(records[i].args.at("pattern").at("VibePattern").at(1).get<double>());
  return out;
}

TEST_P(VibrationStrengthChange, IsFeltAtTheVeryNextTouch) {
  sim::DeviceConfig config = testing_support::phoneConfig("9.3.5");
  testing_support::setSettingsFile(config,
                                   host::PDict{{"vibrate", true}, {"tactora.intensity", 40.0}});
  testing_support::InstalledPhone d(config);
  d->world().root().claim();
  const auto touch = [&d] {
    d->fingerDown();
    d.advance(0.1);
    d->fingerUp();
    d.advance(1.0);
  };
  const size_t start = d.traceSize();
  touch();
  touch();
  GetParam().change(*d);
  d.advance(0.5);
  touch();
  EXPECT_EQ(pulsesPlayed(d, start), (std::vector<double>{20.0, 20.0, GetParam().pulse}));
}

sim::scenario::Action fileAction(sim::scenario::ActionKind kind) {
  sim::scenario::Action a;
  a.kind = kind;
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Writes, VibrationStrengthChange,
    ::testing::Values(StrengthCase{"ThePane",
                                   [](sim::Device& d) {
                                     d.paneSet("tactora.intensity", host::PValue(80.0),
                                               "tc8_setting_updated");
                                   },
                                   40.0},
                      StrengthCase{"AnEditorSettingOneKey",
                                   [](sim::Device& d) {
                                     auto a = fileAction(sim::scenario::ActionKind::FileSet);
                                     a.name = "tactora.intensity";
                                     a.value = host::PValue(50.0);
                                     sim::scenario::playAction(d, a);
                                   },
                                   25.0},
                      StrengthCase{"NewBytes",
                                   [](sim::Device& d) {
                                     auto a = fileAction(sim::scenario::ActionKind::FileBytes);
                                     a.bytes = host::toBinaryPlist(host::PValue(host::PDict{
                                         {"vibrate", true}, {"tactora.intensity", 30.0}}));
                                     sim::scenario::playAction(d, a);
                                   },
                                   15.0},
                      StrengthCase{"TheFileRemoved",
                                   [](sim::Device& d) {
                                     sim::scenario::playAction(
                                         d, fileAction(sim::scenario::ActionKind::FileDelete));
                                   },
                                   30.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
