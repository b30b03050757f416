#include "cli/scenario_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <sstream>

#include "cli/bundled_scenario.h"

namespace cli {

namespace {

ScenarioSource readFile(const std::string& path) {
  ScenarioSource source{path, path, {}, {}};
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    source.error = path + ": cannot read the scenario: " + std::strerror(EISDIR);
    return source;
  }
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    source.error = path + ": cannot read the scenario: " + std::strerror(errno);
    return source;
  }
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) source.text.append(buffer, n);
  const bool failed = std::ferror(f);
  const int error = errno;
  std::fclose(f);
  if (failed) source.error = path + ": cannot read the scenario: " + std::strerror(error);
  return source;
}

}  // namespace

std::vector<ScenarioSource> readScenarios(const std::vector<std::string>& arguments) {
  std::vector<ScenarioSource> out;
  if (arguments.empty()) {
    out.push_back({std::string(kBundledScenarioName), {}, std::string(kBundledScenario), {}});
    return out;
  }
  for (const auto& arg : arguments) {
    if (arg == "-") {
      std::ostringstream text;
      text << std::cin.rdbuf();
      out.push_back({"<stdin>", {}, text.str(), {}});
      continue;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(arg, ec)) {
      out.push_back(readFile(arg));
      continue;
    }
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(arg, ec))
      if (e.path().extension() == ".scn") files.push_back(e.path().string());
    if (ec) {
      out.push_back({arg, {}, {}, arg + ": cannot read the folder: " + ec.message()});
      continue;
    }
    if (files.empty()) {
      out.push_back({arg, {}, {}, arg + ": no *.scn file in this folder"});
      continue;
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) out.push_back(readFile(f));
  }
  return out;
}

}  // namespace cli
