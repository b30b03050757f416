// A plug-in that gets memory wrong crashes SpringBoard as it would on the phone: the run ends with
// status 3 and a device.crashed record naming the class, the message and the image. One that
// leaks shows in the objects still alive at the end; one that gets it right leaves nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "memory_fault_images.h"
#include "package/package.h"
#include "sim/scenario/runner.h"

namespace {

using sim::scenario::RunResult;
using sim::scenario::runScenarioText;

// The real package, with the faulty images known to the device beside its own. None of them is
// installed until a scenario puts its image file and filter in place.
const sim::Package& packageWithFaultyImages() {
  static const sim::Package package = [] {
    sim::Package p = tactora::installablePackage();
    using namespace memory_fault_images;
    const std::pair<const char*, void (*)()> images[] = {
        {"fault_message", &messageAfterReleaseInitialiser},
        {"fault_late_message", &messageAfterManyFreesInitialiser},
        {"fault_double_release", &doubleReleaseInitialiser},
        {"fault_leak", &leakInitialiser},
        {"fault_autoreleased", &releaseAutoreleasedInitialiser},
        {"fault_block", &blockReleasesCaptureInitialiser},
        {"tidy", &tidyInitialiser},
    };
    for (const auto& [name, initialise] : images)
      p.images.push_back({name, [initialise](host::ImageInstance&) { initialise(); }});
    return p;
  }();
  return package;
}

// The set-up lines that install image `name` into SpringBoard, as a package's files would.
std::string installed(const std::string& name) {
  const std::string folder = "/Library/MobileSubstrate/DynamicLibraries/";
  return "file " + folder + name + ".dylib tactora-image " + name + "\n" + "file " + folder + name +
         ".plist <plist><dict><key>Filter</key><dict><key>Bundles</key><array><string>"
         "com.apple.springboard</string></array></dict></dict></plist>\n";
}

std::string failuresOf(const RunResult& r) {
  std::string out = r.error;
  for (const auto& f : r.failures) out += "\n" + f;
  return out;
}

size_t aliveOf(const RunResult& r, const std::string& image) {
  size_t n = 0;
  for (const auto& a : r.alive)
    if (a.image == image) n += a.count;
  return n;
}

std::string argText(const host::TraceRecord& record, const char* key) {
  const auto it = record.args.find(key);
  if (it == record.args.end() || !it->is_string()) return "<absent>";
  return it->get<std::string>();
}

struct CrashCase {
  const char* name;
  const char* image;     // also the notification that sets it off
  const char* cls;       // the receiver of the message that found the freed object
  const char* selector;  // that message
  const char* culprit;   // the image whose code (or whose run-loop turn) sent it
  const char* fault;     // in the fault's text
  int64_t at_ns;         // when the process crashed
  int line;              // the timeline line being played then
};

void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

class MemoryFault : public ::testing::TestWithParam<CrashCase> {};

TEST_P(MemoryFault, CrashesSpringBoardNamingTheClassTheMessageAndTheImage) {
  const CrashCase& c = GetParam();
  const std::string image = c.image;
  const RunResult r = runScenarioText(installed(image) + "boot\nat 1 post " + image +
                                          "\nat 2 finger down\nat 2.1 finger up\nrun 3\n",
                                      packageWithFaultyImages(), "t.scn");
  ASSERT_EQ(r.exitStatus, 3) << failuresOf(r);
  EXPECT_TRUE(r.error.empty()) << r.error;

  // The run stops at the crash, on the line being played: the later touch is never played.
  const std::string call = std::string("-[") + c.cls + " " + c.selector + "] sent by " + c.culprit;
  const std::string where = "t.scn:" + std::to_string(c.line) + ": SpringBoard crashed: ";
  EXPECT_EQ(r.crash.rfind(where, 0), 0u) << r.crash;
  EXPECT_NE(r.crash.find(c.fault), std::string::npos) << r.crash;
  EXPECT_NE(r.crash.find(call), std::string::npos) << r.crash;

  ASSERT_FALSE(r.trace.empty());
  const host::TraceRecord& last = r.trace.back();
  EXPECT_EQ(last.op, "device.crashed");
  EXPECT_EQ(last.proc, "SpringBoard");
  EXPECT_EQ(last.by, "device");
  EXPECT_EQ(last.t_ns, c.at_ns);
  EXPECT_EQ(argText(last, "class"), c.cls);
  EXPECT_EQ(argText(last, "selector"), c.selector);
  EXPECT_EQ(argText(last, "image"), c.culprit);
  EXPECT_NE(argText(last, "fault").find(c.fault), std::string::npos) << argText(last, "fault");
  for (const auto& record : r.trace) EXPECT_NE(record.op, "input.fingerDown");
}

INSTANTIATE_TEST_SUITE_P(
    Images, MemoryFault,
    ::testing::Values(
        CrashCase{"MessageToAReleasedObject", "fault_message", "NSMutableArray", "count",
                  "fault_message", "message to a deallocated object (freed by fault_message)",
                  1'000'000'000, 4},
        // Thousands of frees of other objects later, the list's memory still says it was freed.
        CrashCase{"MessageAfterManyLaterFrees", "fault_late_message", "NSMutableArray", "count",
                  "fault_late_message",
                  "message to a deallocated object (freed by fault_late_message)", 1'000'000'000,
                  4},
        CrashCase{"DoubleRelease", "fault_double_release", "NSMutableDictionary", "release",
                  "fault_double_release",
                  "over-release: released after it was deallocated (freed by "
                  "fault_double_release)",
                  1'000'000'000, 4},
        // Freed by the image's release at once; the pool of the turn that delivered the post to
        // the image drains at its end, in the image's name.
        CrashCase{"ReleaseOfAnAutoreleasedObject", "fault_autoreleased", "NSString", "release",
                  "fault_autoreleased",
                  "over-release: released after it was deallocated (freed by fault_autoreleased)",
                  1'000'000'000, 4},
        // The block's work frees its capture; the queue's release of the block, once it ran,
        // releases the capture again. That is 0.1 s after the post, on the way to the touch.
        CrashCase{"BlockReleasesItsCapture", "fault_block", "NSObject", "release", "fault_block",
                  "over-release: released after it was deallocated (freed by fault_block)",
                  1'100'000'000, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryLeak, WhatAnImageNeverReleasesIsAliveAtTheEndOncePerPost) {
  for (const int posts : {1, 5}) {
    std::string text = installed("fault_leak") + "boot\n";
    for (int i = 0; i < posts; ++i) text += "at " + std::to_string(1 + i) + " post fault_leak\n";
    text += "expect count " + std::to_string(posts) + " op input.post name=fault_leak\n";
    const RunResult r = runScenarioText(text, packageWithFaultyImages(), "leak.scn");
    ASSERT_EQ(r.exitStatus, 0) << failuresOf(r);
    EXPECT_TRUE(r.crash.empty()) << r.crash;
    EXPECT_EQ(aliveOf(r, "fault_leak"), static_cast<size_t>(posts)) << posts << " posts";
    bool listed = false;
    for (const auto& a : r.alive)
      if (a.image == "fault_leak") {
        listed = true;
        EXPECT_EQ(a.process, "SpringBoard");
        EXPECT_EQ(a.cls, "NSMutableDictionary");
        EXPECT_EQ(a.count, static_cast<size_t>(posts));
      }
    EXPECT_TRUE(listed);
  }
}

TEST(MemoryTidy, BalancedOwnershipRunsCleanAndLeavesNothingAlive) {
  const RunResult r =
      runScenarioText(installed("tidy") +
                          "boot\n"
                          "at 1 post tidy\n"
                          "at 2 post tidy\n"
                          // The block ran each time, looking at the list it kept alive.
                          "expect op notify_post at 1.1 proc SpringBoard by tidy name=tidy_done\n"
                          "expect op notify_post at 2.1 proc SpringBoard by tidy name=tidy_done\n"
                          "expect no op device.crashed\n"
                          "run 3\n",
                      packageWithFaultyImages(), "tidy.scn");
  ASSERT_EQ(r.exitStatus, 0) << failuresOf(r) << "\n" << r.crash;
  EXPECT_EQ(r.passed, 3);
  EXPECT_EQ(aliveOf(r, "tidy"), 0u);
}

// The saved scenario of a crash: every expectation in it holds, and the run still ends in status 3.
TEST(CrashScenarioFile, SpringBoardCrashEndsWithStatus3AndItsExpectationsHold) {
  const std::string path =
      std::string(TACTORA_SOURCE_DIR) + "/tests/scenarios_crash/springboard_crash.scn";
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  const RunResult r =
      runScenarioText(text.str(), packageWithFaultyImages(), "springboard_crash.scn");
  ASSERT_EQ(r.exitStatus, 3) << failuresOf(r);
  EXPECT_TRUE(r.failures.empty()) << failuresOf(r);
  EXPECT_GT(r.expectations, 0);
  EXPECT_EQ(r.passed, r.expectations);
  ASSERT_FALSE(r.trace.empty());
  EXPECT_EQ(r.trace.back().op, "device.crashed");
  EXPECT_EQ(r.trace.back().proc, "SpringBoard");
  EXPECT_NE(r.crash.find("SpringBoard crashed: "), std::string::npos) << r.crash;
}

}  // namespace
