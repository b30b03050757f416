// Every scenario file under tests/scenarios and the bundled ones under scenarios/ run on the
// simulated phone with the real package installed, and every expectation in them must hold. A
// file with a `variants` line is a test per variant.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "package/package.h"
#include "sim/scenario/runner.h"

namespace {

// One test case: a scenario file and, for a file with variants, the one variant this case runs.
struct ScenarioRun {
  std::string file;     // relative to the source folder
  std::string variant;  // empty for a file without variants
};

// gtest prints a parameter through PrintTo, so a failing case shows as "scenarios/boot.scn" or,
// with a variant, as the file followed by "[9.0]", rather than as raw bytes.
void PrintTo(const ScenarioRun& run, std::ostream* out) {
  *out << run.file << (run.variant.empty() ? "" : " [" + run.variant + "]");
}

std::string readSource(const std::string& file) {
  std::ifstream in(std::string(TACTORA_SOURCE_DIR) + "/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Only .scn files directly inside the two folders are collected, because directory_iterator does
// not descend into subfolders. A file with no variants gives one run with an empty variant. A file
// with N variants gives N runs and no plain one.
std::vector<ScenarioRun> scenarioRuns() {
  std::vector<std::string> files;
  for (const char* folder : {"tests/scenarios", "scenarios"})
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(TACTORA_SOURCE_DIR) + "/" + folder))
      if (e.path().extension() == ".scn")
        files.push_back(std::string(folder) + "/" + e.path().filename().string());
  // directory_iterator gives no fixed order, so sorting keeps the list of tests the same on every
  // machine.
  std::sort(files.begin(), files.end());
  std::vector<ScenarioRun> runs;
  for (const auto& file : files) {
    const auto variants = sim::scenario::scenarioVariants(readSource(file));
    if (variants.empty()) runs.push_back({file, {}});
    for (const auto& v : variants) runs.push_back({file, v});
  }
  return runs;
}

class ScenarioFile : public ::testing::TestWithParam<ScenarioRun> {};

// The absolute path lets the runner name the file in errors and find what the file refers to
// beside it. The last check keeps a file with no expectations from passing by checking nothing.
TEST_P(ScenarioFile, EveryExpectationHolds) {
  const std::string path = std::string(TACTORA_SOURCE_DIR) + "/" + GetParam().file;
  const auto result = sim::scenario::runScenarioText(
      readSource(GetParam().file), tactora::installablePackage(), path, {}, GetParam().variant);
  std::string failures;
  for (const auto& f : result.failures) failures += f + "\n";
  EXPECT_EQ(result.exitStatus, 0) << result.error << failures << "trace:\n" << result.traceText();
  EXPECT_EQ(result.variant, GetParam().variant);
  EXPECT_GT(result.expectations, 0) << "a scenario file must expect something";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioFile, ::testing::ValuesIn(scenarioRuns()),
                         [](const auto& info) {
                           const std::string& file = info.param.file;
                           // Drops the four characters of ".scn", which every collected file ends
                           // with.
                           std::string name = file.substr(0, file.size() - 4);
                           // 16 is the length of "tests/scenarios/", so "tests/scenarios/lock.scn"
                           // becomes "lock". "scenarios/boot.scn" keeps its folder and ends as
                           // "scenarios_boot".
                           if (name.rfind("tests/scenarios/", 0) == 0) name = name.substr(16);
                           if (!info.param.variant.empty()) name += "_" + info.param.variant;
                           // gtest allows only letters, digits and '_' in a name, so
                           // tests/scenarios/a.scn with variant 9.3.5 becomes "a_9_3_5".
                           std::replace_if(
                               name.begin(), name.end(), [](char c) { return !std::isalnum(c); },
                               '_');
                           return name;
                         });

}  // namespace
