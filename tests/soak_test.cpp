// The soak harness: a bounded run of random streams in which every invariant must hold, and the
// scenario files it prints for a failing stream, which must replay the same stream.
#include "soak/soak.h"

#include <gtest/gtest.h>

#include "package/package.h"
#include "sim/scenario/scenario.h"
#include "sim/scenario/scenario_writer.h"
#include "soak/generator.h"

namespace {

using sim::scenario::Scenario;

// A fixed budget of streams, not of time, so that every CI run plays the same inputs.
TEST(SoakTest, EveryInvariantHoldsOverABoundedRun) {
  soak::SoakOptions options;
  options.firstSeed = 1;
  options.streams = 250;
  const soak::SoakReport r = soak::runSoak(options, tactora::installablePackage());
  EXPECT_EQ(r.streams, 250);
  EXPECT_GT(r.events, 250 * 20);
  ASSERT_FALSE(r.failure) << "seed " << r.failure->seed << " broke "
                          << r.failure->violation.invariant << ": " << r.failure->violation.detail
                          << "\n"
                          << r.failure->scenario;
}

TEST(SoakTest, ASeedAlwaysGivesTheSameStream) {
  EXPECT_EQ(sim::scenario::writeScenario(soak::generateStream(77)),
            sim::scenario::writeScenario(soak::generateStream(77)));
  EXPECT_NE(sim::scenario::writeScenario(soak::generateStream(77)),
            sim::scenario::writeScenario(soak::generateStream(78)));
}

class SoakScenarioTest : public ::testing::TestWithParam<uint64_t> {};

// What the harness prints for a failing seed is what it played: the parser reads back the same
// phone, the same settings file and the same timeline, time for time.
TEST_P(SoakScenarioTest, TheWrittenScenarioReadsBackAsTheSameStream) {
  Scenario stream = soak::generateStream(GetParam());
  stream.runUntil_ns = stream.end_ns() + 123;
  const std::string text =
      sim::scenario::writeScenario(stream, "seed " + std::to_string(GetParam()));
  const Scenario back = sim::scenario::parseScenario(text, "soak.scn");

  const auto& d = stream.device;
  const auto& b = back.device;
  EXPECT_EQ(b.info.systemVersion, d.info.systemVersion);
  EXPECT_EQ(b.info.model, d.info.model);
  EXPECT_EQ(b.info.screenWidth, d.info.screenWidth);
  EXPECT_EQ(b.info.screenHeight, d.info.screenHeight);
  EXPECT_EQ(b.info.idiom, d.info.idiom);
  EXPECT_EQ(b.info.seed, d.info.seed);
  EXPECT_EQ(b.passcodeLocked, d.passcodeLocked);
  EXPECT_EQ(b.assistantSupported, d.assistantSupported);
  EXPECT_EQ(b.assistantEnabled, d.assistantEnabled);
  EXPECT_EQ(b.springBoardTrigger, d.springBoardTrigger);
  EXPECT_EQ(back.settingsFile(), stream.settingsFile());
  EXPECT_EQ(back.end_ns(), stream.end_ns());

  ASSERT_EQ(back.timeline.size(), stream.timeline.size()) << text;
  for (size_t i = 0; i < stream.timeline.size(); ++i) {
    const auto& a = stream.timeline[i];
    const auto& c = back.timeline[i];
    SCOPED_TRACE("timeline entry " + std::to_string(i));
    EXPECT_EQ(c.kind, a.kind);
    EXPECT_EQ(c.t_ns, a.t_ns);
    EXPECT_EQ(c.number, a.number);
    EXPECT_EQ(c.flag, a.flag);
    EXPECT_EQ(c.name, a.name);
    EXPECT_EQ(c.value, a.value);
    EXPECT_EQ(c.notification, a.notification);
    EXPECT_EQ(c.bytes, a.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SoakScenarioTest, ::testing::Range<uint64_t>(1, 41));

}  // namespace
