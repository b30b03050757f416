// The soak checker reads each record once: a long stream holds the records of one step, not of
// the whole stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/trace.h"
#include "sim/device.h"
#include "sim/scenario/play.h"
#include "sim/scenario/scenario.h"
#include "soak/invariants.h"
#include "support/installed_phone.h"
#include "temp_root.h"

namespace {

// Counts every record the trace hands to its sinks, however many the trace itself keeps.
struct Counter : host::TraceSink {
  size_t records = 0;
  void record(const host::TraceRecord&) override { ++records; }
};

TEST(SoakTrace, TheCheckerLetsGoOfTheRecordsItHasRead) {
  // Sixty seconds, each with a finger down and a finger up 0.1 s later, giving 120 timeline
  // actions.
  std::string text = "device version 9.3.5 model iPhone7,2 passcode off\nboot\n";
  for (int i = 0; i < 60; ++i) {
    const std::string t = std::to_string(1 + i);
    text += "at " + t + " finger down\nat " + t + ".1 finger up\n";
  }
  const sim::scenario::Scenario stream = sim::scenario::parseScenario(text, "t.scn");
  sim::DeviceConfig config = stream.device;
  testing_support::addPackageFiles(config);
  testing_support::TempRoot root;
  sim::Device device(std::move(config), root.path());
  testing_support::registerPackageImages(device);
  Counter counter;
  // Added before boot, so boot's records are counted too.
  device.world().trace().addSink(counter);

  soak::InvariantChecker checker(device);
  using Kind = soak::InvariantChecker::StepKind;
  device.boot();
  // For each action: run timers up to its time and check a Timers step, then play it and check an
  // Input step.
  ASSERT_FALSE(checker.step(Kind::Boot));
  size_t mostHeld = 0;
  for (const auto& a : stream.timeline) {
    device.runUntil(a.t_ns);
    ASSERT_FALSE(checker.step(Kind::Timers));
    sim::scenario::playAction(device, a);
    const auto v = checker.step(Kind::Input, &a);
    ASSERT_FALSE(v) << v->detail;
    // The number of records the trace is holding, sampled after each Input check.
    mostHeld = std::max(mostHeld, device.world().trace().records().size());
  }
  device.world().trace().removeSink(counter);
  ASSERT_GT(counter.records, 200u) << "the stream must record a good deal";
  // At its peak the trace must hold under a quarter of everything recorded, showing the checker
  // releases records once read rather than letting them pile up.
  EXPECT_LT(mostHeld * 4, counter.records);
}

}  // namespace
