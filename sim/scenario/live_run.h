// A scenario's phone played as it happens: booted from a set-up, then driven one input at a time
// at times the caller gives, never going back. Everything is recorded, and what was played writes
// back as a scenario file that the runner replays to the same trace, byte for byte. This is what
// `tactora-sim serve` drives from the wall clock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/package.h"
#include "sim/scenario/scenario.h"

namespace sim::scenario {

class LiveRun {
 public:
  // Boots the phone `setup` describes, with `package` installed unless it says no-package, in a
  // fresh temporary root. The set-up's own timeline lines play when the clock reaches them; its
  // expectations, state checks and `run` line are not used. Throws what the boot throws.
  LiveRun(const Scenario& setup, const Package& package);
  ~LiveRun();
  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

  int64_t now_ns() const;
  // Runs the set-up's lines and every event due up to `t_ns`; an earlier time does nothing.
  void advanceTo(int64_t t_ns);
  // Plays `a` at max(a.t_ns, now): first what is due before it, then its input record, then the
  // input itself, which becomes a line of the recording. Throws what the input throws
  // (host::ProcessCrashed when a process crashes; the run is over then: see crashed()).
  void play(Action a);
  // The crash that ended the run ("SpringBoard crashed: ..."), or empty.
  const std::string& crashed() const { return crash_; }

  Device& device() { return *device_; }
  const Device& device() const { return *device_; }
  // The lines played so far, with the line numbers they have in the recording.
  const std::vector<Action>& played() const { return played_; }

  // The session as a scenario ending now: the set-up, the lines played, `run` at the current time.
  Scenario recording() const;
  // The same as scenario text, `comment` heading it (see writeScenario).
  std::string recordingText() const;
  // What heads the recording's text.
  static constexpr const char* kComment =
      "Recorded with tactora-sim serve; replay: tactora-sim FILE";

 private:
  struct Root;
  void playNow(Action a);

  Scenario setup_;               // without its timeline and expectations
  std::vector<Action> pending_;  // the set-up's timeline lines not yet played, in order
  size_t nextPending_ = 0;
  std::vector<Action> played_;
  int firstLine_ = 0;  // the recording's line of its first timeline line
  std::string crash_;
  std::unique_ptr<Root> root_;
  std::unique_ptr<Device> device_;
};

}  // namespace sim::scenario
