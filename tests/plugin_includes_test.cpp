// The plug-ins are written against the platform contract alone, so that a device build compiles
// them unchanged: every include of a plug-in source is the contract (<ios/...>), the standard
// library, or the plug-ins' own headers. The build holds them to it too (their include path has
// nothing else); this check names the offending line when someone widens the path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = TACTORA_SOURCE_DIR;

// What a plug-in line may include: the contract, its own folders, the version header the build
// writes, and the C++ standard library (a header name without a folder).
bool allowed(const std::string& target, bool angled) {
  if (angled) {
    if (target.rfind("ios/", 0) == 0) return true;
    if (target == "tactora/version.h") return true;
    return target.find('/') == std::string::npos && target.find('.') == std::string::npos;
  }
  for (const char* own : {"plugin_common/", "springboard/", "prefs/", "mediaserv/"})
    if (target.rfind(own, 0) == 0) return true;
  return false;
}

std::vector<std::string> offendingIncludes(const fs::path& folder) {
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<std::string> bad;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".in")) continue;
    std::ifstream in(entry.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      std::smatch m;
      if (std::regex_search(line, m, include) && !allowed(m[2], m[1] == "<"))
        bad.push_back(fs::relative(entry.path(), kSource).string() + ":" + std::to_string(n) +
                      ": " + line);
    }
  }
  return bad;
}

class PluginIncludes : public ::testing::TestWithParam<const char*> {};

TEST_P(PluginIncludes, AreTheContractTheStandardLibraryOrThePluginsOwn) {
  const auto bad = offendingIncludes(kSource / GetParam());
  std::string listed;
  for (const auto& b : bad) listed += b + "\n";
  EXPECT_TRUE(bad.empty()) << listed;
}

INSTANTIATE_TEST_SUITE_P(Plugins, PluginIncludes,
                         ::testing::Values("plugin_common", "springboard", "prefs", "mediaserv"));

TEST(PluginIncludeRule, RefusesTheEngineTheDeviceAndOtherLibraries) {
  struct Case {
    const char* target;
    bool angled;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"ios/objc.h", true, true},           {"string", true, true},
      {"springboard/state.h", false, true}, {"host/message.h", false, false},
      {"sim/device.h", false, false},       {"nlohmann/json.hpp", true, false},
      {"fmt/core.h", true, false},          {"plist/plist.h", true, false},
      {"sys/utsname.h", true, false},       {"host/plist.h", true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(allowed(c.target, c.angled), c.ok) << c.target;
}

}  // namespace
