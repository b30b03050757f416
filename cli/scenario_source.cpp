/*
 * Turns command-line arguments into scenario sources, in argument order. No argument gives the
 * bundled scenario, "-" copies standard input to a temporary file, a folder expands to its sorted
 * *.scn files, and anything else is opened as a file. Each open file goes to
 * sim::scenario::fileText. Each failure becomes a source with an error message and null text, so
 * the list still goes on. readWholeFile, apart from this, reads one file whole into a string.
 */
#include "cli/scenario_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli/bundled_scenario.h"

namespace cli {

namespace {

ScenarioSource openFile(const std::string& path) {
  // Name and path are both the path as given; text stays null unless the file opens.
  ScenarioSource source{path, path, nullptr, {}};
  std::error_code ec;
  // A folder is reported with the system's EISDIR message instead of being opened; if the check
  // itself fails, ec absorbs it and fopen gives the reason.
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
  source.text = sim::scenario::fileText(f, path);
  return source;
}

// Standard input can be read once; the scenario is read more than once, so it goes to a file of
// its own first (removed when closed), to be read like any other.
ScenarioSource spoolStandardInput() {
  ScenarioSource source{"<stdin>", {}, nullptr, {}};
  errno = 0;
  std::FILE* spool = std::tmpfile();
  if (!spool) {
    source.error = "<stdin>: cannot keep the scenario: " + std::string(std::strerror(errno));
    return source;
  }
  char buffer[65536];
  size_t n = 0;
  bool failed = false;
  // A short write sets failed for good, but the loop still drains standard input to its end.
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
    failed = failed || std::fwrite(buffer, 1, n, spool) != n;
  // Saved right after the copy, before ferror and fflush run.
  const int error = errno;
  if (std::ferror(stdin) || failed || std::fflush(spool) != 0) {
    std::fclose(spool);
    source.error = "<stdin>: cannot read the scenario: " + std::string(std::strerror(error));
    return source;
  }
  source.text = sim::scenario::fileText(spool, "<stdin>");
  return source;
}

}  // namespace

std::vector<ScenarioSource> readScenarios(const std::vector<std::string>& arguments) {
  std::vector<ScenarioSource> out;
  if (arguments.empty()) {
    out.push_back(
        {std::string(kBundledScenarioName), {}, sim::scenario::textView(kBundledScenario), {}});
    return out;
  }
  for (const auto& arg : arguments) {
    if (arg == "-") {
      out.push_back(spoolStandardInput());
      continue;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(arg, ec)) {
      out.push_back(openFile(arg));
      continue;
    }
    std::vector<std::string> files;
    // Only direct entries are listed, and the extension must be exactly ".scn": "a.SCN" is
    // skipped.
    for (const auto& e : std::filesystem::directory_iterator(arg, ec))
      if (e.path().extension() == ".scn") files.push_back(e.path().string());
    if (ec) {
      out.push_back({arg, {}, nullptr, arg + ": cannot read the folder: " + ec.message()});
      continue;
    }
    if (files.empty()) {
      out.push_back({arg, {}, nullptr, arg + ": no *.scn file in this folder"});
      continue;
    }
    // Sorted by whole path as bytes, so "dir/10.scn" comes before "dir/2.scn".
    std::sort(files.begin(), files.end());
    for (const auto& f : files) out.push_back(openFile(f));
  }
  return out;
}

std::optional<std::string> readWholeFile(const std::string& path, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = std::strerror(EISDIR);
    return std::nullopt;
  }
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  // ferror tells a read error from end of file; errno is saved before fclose can change it.
  const bool failed = std::ferror(f);
  const int code = errno;
  std::fclose(f);
  if (failed) {
    error = std::strerror(code);
    return std::nullopt;
  }
  return text;
}

}  // namespace cli
