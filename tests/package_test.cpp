// The package as shipped: the simulator installs exactly the files of package/layout/ plus the
// built images, the pane's Info.plist shows the control file's version, the Settings entry has an
// icon, and the .deb that scripts/package.sh builds holds the same files with the modes and owner
// a package gives them.
#include "package/package.h"

#include <gtest/gtest.h>
#include <tactora/version.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "host/image.h"
#include "host/plist.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = TACTORA_SOURCE_DIR;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool isImageFile(const std::string& contents) {
  return contents.starts_with(host::kImageFileMagic);
}

// A field of the package's control file, as written in the source tree.
std::string controlField(const std::string& name) {
  std::istringstream control(readFile(kSourceDir / "package/DEBIAN/control"));
  for (std::string line; std::getline(control, line);)
    if (line.starts_with(name + ":")) {
      const auto start = line.find_first_not_of(" \t", name.size() + 1);
      return start == std::string::npos ? "" : line.substr(start);
    }
  ADD_FAILURE() << "the control file has no " << name << " field";
  return "";
}

host::PDict plistAt(const sim::Package& p, const std::string& path) {
  auto it = p.files.find(path);
  if (it == p.files.end()) {
    ADD_FAILURE() << "the package has no " << path;
    return {};
  }
  auto parsed = host::parsePlist(it->second);
  if (!parsed || !parsed->dict()) {
    ADD_FAILURE() << path << " is not a dictionary property list";
    return {};
  }
  return *parsed->dict();
}

std::string stringAt(const host::PDict& d, const std::string& key) {
  auto it = d.find(key);
  return it != d.end() && it->second.string() ? *it->second.string() : "<missing " + key + ">";
}

TEST(PackageTree, InstallsTheLayoutFilesAndTheBuiltImagesOnly) {
  const sim::Package p = tactora::installablePackage();
  const fs::path layout = kSourceDir / "package/layout";
  std::set<std::string> fromLayout;
  for (const auto& entry : fs::recursive_directory_iterator(layout)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = "/" + entry.path().lexically_relative(layout).generic_string();
    // Hidden files and folders (an editor's swap file, say) stay out of the package.
    if (path.find("/.") != std::string::npos) continue;
    fromLayout.insert(path);
    auto it = p.files.find(path);
    ASSERT_NE(it, p.files.end()) << path << " is in the tree but not installed";
    // Only the version placeholders differ from the tree, and only in the pane's Info.plist.
    std::string expected = readFile(entry.path());
    if (path == tactora::kPaneInfoPath)
      expected = std::regex_replace(expected, std::regex("@TACTORA_VERSION@"), tactora::kVersion);
    EXPECT_EQ(it->second, expected) << path;
  }
  EXPECT_FALSE(fromLayout.empty());

  // Every other installed file is an image's stand-in, one for each image the package brings.
  std::set<std::string> imageNames, imagesNamedByFiles;
  for (const auto& image : p.images) imageNames.insert(image.name);
  for (const auto& [path, contents] : p.files) {
    if (fromLayout.contains(path)) {
      EXPECT_FALSE(isImageFile(contents))
          << path << ": image files are built, not kept in the tree";
      continue;
    }
    ASSERT_TRUE(isImageFile(contents)) << path << " is installed but neither in the tree nor built";
    std::string name = contents.substr(std::string(host::kImageFileMagic).size());
    if (name.ends_with('\n')) name.pop_back();
    imagesNamedByFiles.insert(name);
  }
  EXPECT_EQ(imagesNamedByFiles, imageNames);
}

TEST(PackageTree, PaneInfoShowsTheControlFileVersion) {
  const std::string version = controlField("Version");
  EXPECT_EQ(version, tactora::kVersion);
  const host::PDict info = plistAt(tactora::installablePackage(), tactora::kPaneInfoPath);
  EXPECT_EQ(stringAt(info, "CFBundleShortVersionString"), version);
  EXPECT_EQ(stringAt(info, "CFBundleVersion"), version);
}

TEST(PackageTree, PaneInfoDescribesAnIPhoneBundleForTheSupportedFirmware) {
  const sim::Package p = tactora::installablePackage();
  const host::PDict info = plistAt(p, tactora::kPaneInfoPath);
  const std::map<std::string, std::string> expected = {
      {"CFBundleExecutable", "Tactora"},
      {"CFBundleIdentifier", "com.brindlefox.tactora.prefs"},
      {"CFBundleInfoDictionaryVersion", "6.0"},
      {"CFBundlePackageType", "BNDL"},
      {"NSPrincipalClass", "settingListController"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(stringAt(info, key), value) << key;

  // The lowest iOS the bundle states is the one the control file asks of the firmware.
  std::smatch lowest;
  const std::string depends = controlField("Depends");
  ASSERT_TRUE(std::regex_search(depends, lowest, std::regex(R"(firmware \(>= ([0-9.]+)\))")))
      << depends;
  EXPECT_EQ(stringAt(info, "MinimumOSVersion"), lowest[1].str());

  auto platforms = info.find("CFBundleSupportedPlatforms");
  ASSERT_NE(platforms, info.end());
  ASSERT_NE(platforms->second.array(), nullptr);
  EXPECT_EQ(*platforms->second.array(), host::PArray{host::PValue("iPhoneOS")});

  // The executable it names is the pane's image, in the bundle.
  auto exe = p.files.find(std::string(tactora::kPaneBundlePath) + "/" +
                          stringAt(info, "CFBundleExecutable"));
  ASSERT_NE(exe, p.files.end());
  EXPECT_TRUE(isImageFile(exe->second));
}

// Width and height of a PNG file, or nullopt when it is not one: signature, IHDR first, IEND last.
std::optional<std::pair<uint32_t, uint32_t>> pngSize(const std::string& bytes) {
  static const std::string signature("\x89PNG\r\n\x1a\n", 8);
  if (bytes.size() < 8 + 25 + 12 || !bytes.starts_with(signature)) return std::nullopt;
  if (bytes.compare(12, 4, "IHDR") != 0 || !bytes.ends_with(std::string("IEND\xae\x42\x60\x82")))
    return std::nullopt;
  auto be32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  return std::pair{be32(16), be32(20)};
}

TEST(PackageTree, SettingsEntryShowsAnIconFromThePaneBundle) {
  const sim::Package p = tactora::installablePackage();
  const host::PDict entryFile = plistAt(p, tactora::kPaneEntryPath);
  auto entry = entryFile.find("entry");
  ASSERT_NE(entry, entryFile.end());
  ASSERT_NE(entry->second.dict(), nullptr);
  const std::string bundle =
      "/Library/PreferenceBundles/" + stringAt(*entry->second.dict(), "bundle") + ".bundle";
  EXPECT_EQ(bundle, tactora::kPaneBundlePath);
  const std::string icon = stringAt(*entry->second.dict(), "icon");
  ASSERT_TRUE(icon.ends_with(".png")) << icon;

  // The icon at the Settings app's 29 points, and its Retina twin at twice the pixels.
  const std::string retina = icon.substr(0, icon.size() - 4) + "@2x.png";
  const std::array<std::pair<std::string, uint32_t>, 2> sizes{{{icon, 29}, {retina, 58}}};
  for (const auto& [name, side] : sizes) {
    auto file = p.files.find(bundle + "/" + name);
    ASSERT_NE(file, p.files.end()) << name << " is not in the bundle";
    EXPECT_EQ(pngSize(file->second), std::pair(side, side)) << name;
  }
}

struct CommandResult {
  int status;
  std::string out;
};

CommandResult run(const std::string& command) {
  CommandResult r{-1, ""};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf;
  for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0;)
    r.out.append(buf.data(), n);
  r.status = ::pclose(pipe);
  return r;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Builds the .deb with scripts/package.sh from this build's staging folder into a folder of its
// own, removed afterwards: nothing is written into the source tree.
class PackageDeb : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tactora-deb-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const CommandResult built =
        run("bash " + quoted(kSourceDir / "scripts/package.sh") + " --staging " +
            quoted(TACTORA_PACKAGE_STAGING_DIR) + " --out " + quoted(dir_ / "out") + " 2>&1");
    ASSERT_EQ(built.status, 0) << built.out;
    std::string last = built.out.substr(0, built.out.find_last_not_of('\n') + 1);
    deb_ = last.substr(last.find_last_of('\n') + 1);
    ASSERT_TRUE(fs::is_regular_file(deb_)) << built.out;
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  fs::path dir_;
  fs::path deb_;
};

TEST_F(PackageDeb, ShipsTheFilesTheSimulatorInstallsWithPackageModes) {
  const sim::Package p = tactora::installablePackage();
  const CommandResult listing = run("dpkg-deb --contents " + quoted(deb_));
  ASSERT_EQ(listing.status, 0) << listing.out;

  // Lines as tar lists them: "-rw-r--r-- root/root 308 2026-12-17 03:49 ./Library/...".
  std::map<std::string, std::string> files, folders;  // path -> mode
  std::istringstream lines(listing.out);
  const std::regex line(R"(^(\S+) (\S+) +\d+ \S+ \S+ \.(/.*)$)");
  for (std::string l; std::getline(lines, l);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    EXPECT_EQ(m[2], "root/root") << l;
    std::string path = m[3];
    if (m[1].str().starts_with("d")) {
      if (path.size() > 1) path.pop_back();  // "./Library/" lists as "/Library"
      folders[path] = m[1];
    } else {
      files[path] = m[1];
    }
  }

  std::set<std::string> expectedFolders{"/"};
  for (const auto& [path, contents] : p.files) {
    ASSERT_TRUE(files.contains(path)) << path << " is installed by the simulator but not shipped";
    EXPECT_EQ(files[path], isImageFile(contents) ? "-rwxr-xr-x" : "-rw-r--r--") << path;
    for (fs::path f = fs::path(path).parent_path(); f != "/"; f = f.parent_path())
      expectedFolders.insert(f.string());
  }
  for (const auto& [path, mode] : files)
    EXPECT_TRUE(p.files.contains(path)) << path << " is shipped but not installed by the simulator";
  std::set<std::string> shippedFolders;
  for (const auto& [path, mode] : folders) {
    shippedFolders.insert(path);
    EXPECT_EQ(mode, "drwxr-xr-x") << path;
  }
  EXPECT_EQ(shippedFolders, expectedFolders);

  // Byte for byte the same files.
  const fs::path unpacked = dir_ / "root";
  const CommandResult x =
      run("dpkg-deb --extract " + quoted(deb_) + " " + quoted(unpacked) + " 2>&1");
  ASSERT_EQ(x.status, 0) << x.out;
  for (const auto& [path, contents] : p.files)
    EXPECT_EQ(readFile(unpacked / path.substr(1)), contents) << path;
}

TEST_F(PackageDeb, InfoShowsTheControlFields) {
  const CommandResult info = run("dpkg-deb --info " + quoted(deb_));
  ASSERT_EQ(info.status, 0) << info.out;
  const std::map<std::string, std::string> expected = {
      {"Package", "com.brindlefox.tactora"},
      {"Name", "Tactora"},
      {"Version", tactora::kVersion},
      {"Architecture", "iphoneos-arm"},
      {"Section", "Tweaks"},
      {"Depends", "mobilesubstrate, preferenceloader, firmware (>= 8.0), firmware (<< 10.0)"},
  };
  for (const auto& [field, value] : expected)
    EXPECT_NE(info.out.find("\n " + field + ": " + value + "\n"), std::string::npos)
        << field << ": " << value << " not in\n"
        << info.out;
  for (const char* field : {"Description", "Maintainer", "Author"})
    EXPECT_TRUE(std::regex_search(info.out, std::regex(std::string("\n ") + field + ": \\S")))
        << field;
}

}  // namespace
