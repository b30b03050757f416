// What must hold after every input of a soak stream, checked from the trace and the device's
// state (and, for the tap count only, the plug-in's own state). docs/testing.md explains each
// invariant and why it is worded as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/plist.h"
#include "sim/device.h"
#include "sim/scenario/scenario.h"

namespace soak {

class GestureActions;

struct Violation {
  std::string invariant;  // a short name, stable across runs: shrinking keeps to the same one
  std::string detail;
  int64_t at_ns = -1;  // the time of the record that shows it, when one does
};

// The calls recorded as the plug-in's that act on the phone: emulated presses, reachability,
// the assistant, screenshots, the app switcher, unlock attempts. A replaced method records
// SpringBoard's own call that passes through it the same way ("passedOn" among its arguments),
// so the checker tells those apart by what caused the step (see step()).
bool isPluginAction(const std::string& by, const std::string& op);

// Follows one device from boot on. Call step() after boot and after every change of the clock
// or input, in order; each call looks at the trace records added since the previous one.
class InvariantChecker {
 public:
  enum class StepKind {
    Boot,
    Timers,  // the clock moved on: only timers and delayed work ran
    Input,   // one input of the stream ran
  };

  explicit InvariantChecker(sim::Device& device);
  ~InvariantChecker();

  // `input` is the input an Input step ran (null otherwise).
  std::optional<Violation> step(StepKind kind, const sim::scenario::Action* input = nullptr);

 private:
  enum class Switch { On, Off, Unknown };
  // The settings file's dictionary now, null when it is absent, malformed or no dictionary.
  const host::PDict* settingsFile() const;
  Switch settingSwitch() const;          // "tactora_enabled" as the plug-in would read it now
  bool featureOn() const;                // not paused and not switched off (Unknown counts as on)
  void notice(const std::string& name);  // a Darwin notification was posted

  sim::Device& device_;
  size_t cursor_ = 0;
  bool paused_ = false;
  std::optional<host::PDict> kept_;                      // the copy the last settings reload kept
  mutable std::shared_ptr<const host::PDict> settings_;  // the file's, as last read
  mutable bool settingsRead_ = false;
  mutable uint64_t settingsGeneration_ = 0;  // the root's count of changes at that read
  bool reloaded_ = false;
  // Whether a sensor event reached the plug-in's intake while the feature was off and the screen
  // was on: its off path then cancelled every gesture timer.
  bool timersCancelled_ = false;
  // A hold timer of an earlier touch-down is not cancelled by the next one, and only the latest
  // is the one the off path can cancel: the earlier may still fire up to the hold time later.
  int64_t lastDownWhileOn_ns_ = -1'000'000'000'000;
  bool homeDown_ = false, lockDown_ = false;  // an emulated press between its down and its up
  int unlockAttemptsThisTouch_ = 0;
  bool screenWasOn_ = true;        // the screen at the start of the current step
  bool physicalHomeDown_ = false;  // SpringBoard's own hold timer may open the assistant
  bool ios9_ = false;
  // iOS 9: the quick wake may be armed (from a screen-off until the next screen-on not caused by
  // a message, which cancels a pending re-arm); its branch of the intake skips the switch.
  bool quickWakeMayBeArmed_ = false;
  std::unique_ptr<GestureActions> gestures_;
};

}  // namespace soak
