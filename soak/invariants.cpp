#include "soak/invariants.h"

#include <set>

#include "host/foundation.h"
#include "sim/scenario/scenario.h"
#include "soak/gesture_actions.h"
#include "soak/plugin_peek.h"

namespace soak {
namespace {

constexpr int64_t kHoldTime_ns = 430'000'000;

bool isPlugin(const std::string& by) { return by == "tactora8" || by == "tactora9"; }

bool isHomeDown(const std::string& op) { return op == "_menuButtonDown:"; }
bool isHomeUp(const std::string& op) { return op == "_menuButtonUp:"; }
bool isLockDown(const std::string& op) {
  return op == "lockButtonDown:" || op == "_lockButtonDown:fromSource:";
}
bool isLockUp(const std::string& op) {
  return op == "lockButtonUp:" || op == "_lockButtonUp:fromSource:";
}

std::string argText(const host::TraceRecord& r, const char* key) {
  auto it = r.args.find(key);
  if (it == r.args.end()) return "";
  return it->is_string() ? it->get<std::string>() : host::compactText(*it);
}

std::string describe(const host::TraceRecord& r) { return host::toText(r); }

}  // namespace

bool isPluginAction(const std::string& by, const std::string& op) {
  static const std::set<std::string> ops = {
      "_menuButtonDown:",
      "_menuButtonUp:",
      "lockButtonDown:",
      "lockButtonUp:",
      "_lockButtonDown:fromSource:",
      "_lockButtonUp:fromSource:",
      "_handleReachabilityActivated",
      "activatePluginForEvent:eventSource:context:",
      "dismissAssistantViewIfNecessary:",
      "saveScreenshot:",
      "handleMenuDoubleTap",
      "attemptUnlockWithPasscode:",
  };
  return isPlugin(by) && ops.count(op);
}

InvariantChecker::InvariantChecker(sim::Device& device)
    : device_(device),
      ios9_(host::stringFloatValue(device.config().info.systemVersion) >= 9.0f),
      gestures_(std::make_unique<GestureActions>()) {
  // The recogniser's reports are its timers firing: the log keeps them until each step has read
  // them.
  device_.world().timers().keep(true);
}

InvariantChecker::~InvariantChecker() = default;

const host::PDict* InvariantChecker::settingsFile() const {
  // Read as the plug-ins read it, sharing their parse of the same bytes. The switch is asked after
  // nearly every record and the file rarely changes between asks: in the stream's claimed root
  // an unchanged count of changes proves the file is as last read.
  const host::DeviceRoot& root = device_.world().root();
  const uint64_t generation = root.generation();
  if (settingsRead_ && generation == settingsGeneration_ && root.claimed()) return settings_.get();
  settings_ = host::sharedDictionaryAtPath(root, sim::scenario::kSettingsPath);
  settingsRead_ = true;
  settingsGeneration_ = generation;
  return settings_.get();
}

InvariantChecker::Switch InvariantChecker::settingSwitch() const {
  const host::PDict* dict = kept_ ? &*kept_ : settingsFile();
  if (!dict) return Switch::On;
  auto it = dict->find("tactora_enabled");
  if (it == dict->end()) return Switch::On;
  // Kinds the pane never writes have no reading the plug-in is bound to.
  if (!it->second.isBool() && !it->second.isNumber()) return Switch::Unknown;
  return host::boolValue(it->second) ? Switch::On : Switch::Off;
}

bool InvariantChecker::featureOn() const { return !paused_ && settingSwitch() != Switch::Off; }

void InvariantChecker::notice(const std::string& name) {
  if (name == "tactora.disable") paused_ = true;
  if (name == "tactora.enable") paused_ = false;
  if (name == "tc8_setting_updated") {
    kept_.reset();
    if (const host::PDict* d = settingsFile()) kept_ = *d;
  }
}

std::optional<Violation> InvariantChecker::step(StepKind kind, const sim::scenario::Action* input) {
  using sim::scenario::ActionKind;
  // Each record is read once, in the first step after it was added: those the earlier steps read
  // are let go, so that a long stream holds only the records of one step. (Records added after
  // the previous step's loop, while it looked at the settings, are still to be read.)
  host::Trace& trace = device_.world().trace();
  trace.dropFirst(cursor_);
  cursor_ = 0;
  const auto& records = trace.records();
  // Which of SpringBoard's own calls reach the plug-in's replaced methods in this step: a
  // physical button's handlers (and what they send: the double tap, the screenshot, the
  // assistant), and the assistant opened by SpringBoard's own hold timer.
  bool physicalButton = false;
  if (input) {
    switch (input->kind) {
      case ActionKind::HomeDown:
        physicalHomeDown_ = true, physicalButton = true;
        break;
      case ActionKind::HomeUp:
      case ActionKind::HomePress:
        physicalHomeDown_ = false, physicalButton = true;
        break;
      case ActionKind::LockDown:
      case ActionKind::LockUp:
      case ActionKind::LockPress:
        physicalButton = true;
        break;
      default:
        break;
    }
  }
  auto springBoardsOwn = [&](const host::TraceRecord& r) {
    if (!r.args.contains("passedOn")) return false;
    if (physicalButton) return true;
    return kind == StepKind::Timers && physicalHomeDown_ &&
           r.op == "activatePluginForEvent:eventSource:context:";
  };
  bool onAtSomePoint = featureOn();
  bool armedInStep = quickWakeMayBeArmed_;
  bool sensorDownSeen = false;
  std::optional<Violation> found;
  std::vector<const host::TraceRecord*> actions;
  const host::TraceRecord* lastScreen = nullptr;

  for (; cursor_ < records.size(); ++cursor_) {
    const host::TraceRecord& r = records[cursor_];
    const std::string& op = r.op;

    if (op == "device.darwinPost" || op == "notify_post" ||
        op == "CFNotificationCenterPostNotification") {
      notice(argText(r, "name"));
      onAtSomePoint = onAtSomePoint || featureOn();
    }
    if (op == "device.sensorEvent") {
      gestures_->sensorEvent(r.t_ns, std::stoll(argText(r, "code")));
      if (argText(r, "code") == "1") {
        unlockAttemptsThisTouch_ = 0;
        if (featureOn()) lastDownWhileOn_ns_ = r.t_ns;
        sensorDownSeen = true;
      }
      if (!featureOn() && screenWasOn_ && !quickWakeMayBeArmed_) timersCancelled_ = true;
    }
    if (op == "device.screenOff") {
      gestures_->screen(false);
      lastScreen = &r;
      quickWakeMayBeArmed_ = ios9_;
      armedInStep = armedInStep || ios9_;
    }
    if (op == "device.screenOn") {
      gestures_->screen(true);
      lastScreen = &r;
      if (argText(r, "reason") != "message") quickWakeMayBeArmed_ = false;
    }

    if (!isPluginAction(r.by, op) || springBoardsOwn(r)) continue;
    actions.push_back(&r);
    gestures_->action(r);

    if (op == "attemptUnlockWithPasscode:" && ++unlockAttemptsThisTouch_ > 1 && !found)
      found = Violation{"one-unlock-attempt-per-touch",
                        "a second unlock attempt in one touch: " + describe(r), r.t_ns};
    if (isHomeDown(op) || isLockDown(op)) {
      bool& down = isHomeDown(op) ? homeDown_ : lockDown_;
      if (down && !found)
        found = Violation{"emulated-press-down-up", "a second down before the up: " + describe(r),
                          r.t_ns};
      down = true;
    }
    if (isHomeUp(op) || isLockUp(op)) {
      bool& down = isHomeUp(op) ? homeDown_ : lockDown_;
      if (!down && !found)
        found =
            Violation{"emulated-press-down-up", "an up without its down: " + describe(r), r.t_ns};
      down = false;
    }
  }
  // Read every step, so that it holds no record of an earlier one.
  auto gestureFault = gestures_->settle(device_.world().timers());
  if (found) return found;
  if (gestureFault) return gestureFault;

  if (homeDown_ || lockDown_)
    return Violation{"emulated-press-down-up", "an emulated press went down and not up"};

  if (featureOn()) {
    onAtSomePoint = true;
    timersCancelled_ = false;
  }
  // No plug-in action while the feature is off, for an input that arrived while it was off and
  // for timers that the off path already cancelled. The quick wake (a finger placed on the dark
  // screen of an armed device) presses the lock button whatever the switch says.
  if (!onAtSomePoint && kind != StepKind::Boot) {
    for (const host::TraceRecord* r : actions) {
      const bool lockPress = isLockDown(r->op) || isLockUp(r->op);
      const bool quickWake = sensorDownSeen && !screenWasOn_ && lockPress;
      // iOS 9's armed branch hands every event to the passcode-free unlock whatever the switch.
      const bool armedBranch = armedInStep && (lockPress || r->op == "attemptUnlockWithPasscode:");
      if (quickWake || armedBranch) continue;
      const bool orphanedHoldTimer = r->t_ns <= lastDownWhileOn_ns_ + kHoldTime_ns;
      if (kind == StepKind::Input || (timersCancelled_ && !orphanedHoldTimer))
        return Violation{"no-action-while-off",
                         "a plug-in action while the feature is " +
                             std::string(paused_ ? "paused" : "switched off") + ": " +
                             describe(*r)};
    }
  }

  const sim::DeviceState state = device_.state();
  if (state.powerAssertions > 1)
    return Violation{"power-assertion-released",
                     std::to_string(state.powerAssertions) + " power assertions held at once"};
  if (lastScreen && lastScreen->op == "device.screenOn" &&
      argText(*lastScreen, "reason") != "message" && state.powerAssertions != 0)
    return Violation{"power-assertion-released",
                     "a power assertion still held after " + describe(*lastScreen)};

  const host::Process* springBoard = device_.world().process("SpringBoard");
  if (springBoard)
    for (auto count : {tapCountIos8(*springBoard), tapCountIos9(*springBoard)})
      if (count && (*count < 0 || *count > 2))
        return Violation{"tap-count", "the tap count is " + std::to_string(*count)};

  screenWasOn_ = state.screenOn;
  return std::nullopt;
}

}  // namespace soak
