// The folder a soak stream runs in holds the package and nothing else, whatever the stream before
// it left there: a stream must run the same as in the fresh root `tactora-sim` makes when it
// replays the stream.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "soak/stream_root.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// Files sit at several depths under a shared Library folder and one sits at the root. This lets
// the leftover cases touch package folders, package files and the top level separately.
const Files kPackage = {
    {"/Library/Bundles/One.bundle/Info.plist", "<plist>one</plist>"},
    {"/Library/Bundles/One.bundle/One", "image one"},
    {"/Library/Hooks/hook.plist", "<plist>hook</plist>"},
    {"/top.txt", "at the top"},
};

// Everything under `folder`: files with their contents, folders as "/".
Files contentsOf(const fs::path& folder) {
  // Keys are paths relative to folder, starting with "/". Folders get a trailing "/" and empty
  // contents, so a stray empty folder shows up as a difference. For example, folder/Library/Hooks
  // becomes "/Library/Hooks/".
  Files found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string relative = "/" + fs::relative(entry.path(), folder).string();
    if (entry.is_directory()) {
      found[relative + "/"] = "";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      found[relative] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return found;
}

// What a fresh folder with `files` installed holds.
Files freshly(const Files& files) {
  Files expected;
  for (const auto& [path, contents] : files) {
    expected[path] = contents;
    // Adds each ancestor folder up to, but not including, the root. "/Library/Hooks/hook.plist"
    // adds "/Library/Hooks/" and "/Library/", while "/top.txt" adds none because its parent is
    // "/". This gives the same shape that contentsOf produces.
    for (fs::path p = fs::path(path).parent_path(); p != "/"; p = p.parent_path())
      expected[p.string() + "/"] = "";
  }
  return expected;
}

void write(const fs::path& path, const std::string& contents) {
  // trunc makes a rewrite replace the old contents entirely, so "other" is all that remains.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

struct Leftover {
  const char* name;
  std::function<void(const fs::path&)> leave;  // what a stream leaves in the folder
};
void PrintTo(const Leftover& l, std::ostream* os) { *os << l.name; }

class StreamRootTest : public ::testing::TestWithParam<Leftover> {};

// first is destroyed at the end of this block, before next is made. Whatever the leftover did must
// no longer be visible in next's folder, which has to equal a fresh install.
TEST_P(StreamRootTest, TheNextStreamFindsThePackageAlone) {
  {
    const soak::StreamRoot first(&kPackage);
    ASSERT_TRUE(first.holdsPackage());
    ASSERT_EQ(contentsOf(first.path()), freshly(kPackage));
    GetParam().leave(first.path());
  }
  const soak::StreamRoot next(&kPackage);
  ASSERT_TRUE(next.holdsPackage());
  EXPECT_EQ(contentsOf(next.path()), freshly(kPackage));
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, StreamRootTest,
    ::testing::Values(
        Leftover{"Nothing", [](const fs::path&) {}},
        Leftover{"AFolderMadeAndRemovedAtTheTop",
                 [](const fs::path& root) {
                   fs::create_directories(root / "var/mobile");
                   write(root / "var/mobile/settings.plist", "x");
                   fs::remove_all(root / "var");
                 }},
        Leftover{"AnEmptyFolderAtTheTop",
                 [](const fs::path& root) { fs::create_directory(root / "var"); }},
        Leftover{"AnEmptyFolderInAPackageFolder",
                 [](const fs::path& root) { fs::create_directory(root / "Library/Extra"); }},
        Leftover{"AFileAtTheTop", [](const fs::path& root) { write(root / "stray", "x"); }},
        Leftover{"AFileMadeAndRemovedInAPackageFolder",
                 [](const fs::path& root) {
                   write(root / "Library/Hooks/new.plist", "x");
                   fs::remove(root / "Library/Hooks/new.plist");
                 }},
        Leftover{"APackageFileRewritten",
                 [](const fs::path& root) { write(root / "Library/Hooks/hook.plist", "other"); }},
        Leftover{"APackageFileAtTheTopRewritten",
                 [](const fs::path& root) { write(root / "top.txt", "other"); }},
        Leftover{"APackageFileRemoved",
                 [](const fs::path& root) { fs::remove(root / "Library/Bundles/One.bundle/One"); }},
        Leftover{"APackageFolderRemoved",
                 [](const fs::path& root) { fs::remove_all(root / "Library/Bundles"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StreamRootTest, AnotherPackageGetsAFolderOfItsOwnContents) {
  const Files other = {{"/Library/Other/file", "other"}};
  { const soak::StreamRoot first(&kPackage); }
  const soak::StreamRoot next(&other);
  EXPECT_EQ(contentsOf(next.path()), freshly(other));
}

// A stream inside a stream, or one without the package, gets an empty folder of its own, and
// takes it away after.
TEST(StreamRootTest, AFolderInUseIsNotShared) {
  // outer stays alive while inner exists, so inner gets a separate empty folder without the
  // package, and that folder is removed when inner ends. A root made with nullptr is empty as
  // well, and outer's contents are left untouched by both.
  const soak::StreamRoot outer(&kPackage);
  fs::path innerPath;
  {
    const soak::StreamRoot inner(&kPackage);
    innerPath = inner.path();
    EXPECT_NE(innerPath, outer.path());
    EXPECT_FALSE(inner.holdsPackage());
    EXPECT_TRUE(fs::is_empty(innerPath));
  }
  EXPECT_FALSE(fs::exists(innerPath));
  const soak::StreamRoot bare(nullptr);
  EXPECT_FALSE(bare.holdsPackage());
  EXPECT_TRUE(fs::is_empty(bare.path()));
  EXPECT_EQ(contentsOf(outer.path()), freshly(kPackage));
}

}  // namespace
