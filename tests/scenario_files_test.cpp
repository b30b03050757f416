// Every scenario file under tests/scenarios and the bundled ones under scenarios/ run on the
// simulated phone with the real package installed, and every expectation in them must hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "package/package.h"
#include "sim/scenario/runner.h"

namespace {

// Paths relative to the source folder.
std::vector<std::string> scenarioFiles() {
  std::vector<std::string> files;
  for (const char* folder : {"tests/scenarios", "scenarios"})
    for (const auto& e :
         std::filesystem::directory_iterator(std::string(TACTORA_SOURCE_DIR) + "/" + folder))
      if (e.path().extension() == ".scn")
        files.push_back(std::string(folder) + "/" + e.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

class ScenarioFile : public ::testing::TestWithParam<std::string> {};

TEST_P(ScenarioFile, EveryExpectationHolds) {
  const std::string path = std::string(TACTORA_SOURCE_DIR) + "/" + GetParam();
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const auto result =
      sim::scenario::runScenarioText(text.str(), tactora::installablePackage(), path);
  std::string failures;
  for (const auto& f : result.failures) failures += f + "\n";
  EXPECT_EQ(result.exitStatus, 0) << result.error << failures << "trace:\n" << result.traceText();
  EXPECT_GT(result.expectations, 0) << "a scenario file must expect something";
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ScenarioFile, ::testing::ValuesIn(scenarioFiles()),
                         [](const auto& info) {
                           std::string name = info.param.substr(0, info.param.size() - 4);
                           if (name.rfind("tests/scenarios/", 0) == 0) name = name.substr(16);
                           std::replace_if(
                               name.begin(), name.end(), [](char c) { return !std::isalnum(c); },
                               '_');
                           return name;
                         });

}  // namespace
