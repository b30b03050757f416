#include "soak/gesture_actions.h"

#include <string>

namespace soak {
namespace {

bool isPlugin(const std::string& by) { return by == "tactora8" || by == "tactora9"; }

// A press is counted once, at its down; the up is checked by emulated-press-down-up.
bool isUp(const std::string& op) {
  return op == "_menuButtonUp:" || op == "lockButtonUp:" || op == "_lockButtonUp:fromSource:";
}
bool isLockDown(const std::string& op) {
  return op == "lockButtonDown:" || op == "_lockButtonDown:fromSource:";
}

}  // namespace

void GestureActions::sensorEvent(int64_t t_ns, int64_t code) {
  if (code == 1) {
    ++downs_[t_ns];
    if (!screenOn_) darkDownAt_ns_ = t_ns;
  }
  if (code == 0) ++lifts_[t_ns];
}

void GestureActions::action(const host::TraceRecord& r) {
  if (isUp(r.op)) return;
  // SpringBoard's own call passing through a replaced method (its screenshot, its lock button's
  // hold) is not the plug-in's, whatever input led to it.
  const auto caller = r.args.find("caller");
  if (caller != r.args.end() && caller->is_string() && caller->get<std::string>() == "device")
    return;
  // The quick wake presses the lock button at the finger-down that lands on the dark screen;
  // that touch is no gesture.
  if (isLockDown(r.op) && r.t_ns == darkDownAt_ns_) return;
  actions_.push_back(&r);
}

bool GestureActions::freeSlot(Slot slot, int64_t t_ns) const {
  const auto& events = slot == Slot::Tap ? lifts_ : downs_;
  const auto it = events.find(t_ns);
  const auto used = used_.find({slot, t_ns});
  return it != events.end() && (used == used_.end() || used->second < it->second);
}

std::optional<Violation> GestureActions::settle(host::TimerLog& timers) {
  struct Report {
    Slot slot;
    int64_t fired_ns, scheduled_ns;
    bool used = false;
  };
  std::vector<Report> reports;
  std::vector<uint64_t> ended;
  for (const host::TimerRecord& t : timers.records()) {
    if (t.end == host::TimerEnd::Pending) continue;
    ended.push_back(t.id);
    if (t.end != host::TimerEnd::Fired || !isPlugin(t.by)) continue;
    if (t.selector == "holdTimerFired:") reports.push_back({Slot::Hold, t.end_ns, t.scheduled_ns});
    if (t.selector == "tapTimerFired:") reports.push_back({Slot::Tap, t.end_ns, t.scheduled_ns});
    if (t.selector == "unlockDeviceFired:")
      reports.push_back({Slot::Unlock, t.end_ns, t.scheduled_ns});
  }
  timers.forgetEnded(ended);
  std::optional<Violation> found;
  for (const host::TraceRecord* a : actions_) {
    const bool unlock = a->op == "attemptUnlockWithPasscode:";
    bool matched = false;
    // A timer's report counts only when a sensor event of its kind started the timer: a timer
    // firing again, or a second timer from one event, reports no gesture of its own.
    for (Report& r : reports) {
      if (r.used || r.fired_ns != a->t_ns || (r.slot == Slot::Unlock) != unlock ||
          !freeSlot(r.slot, r.scheduled_ns))
        continue;
      r.used = matched = true;
      ++used_[{r.slot, r.scheduled_ns}];
      break;
    }
    // The double tap is dispatched at its second lift.
    if (!matched && !unlock && freeSlot(Slot::Tap, a->t_ns)) {
      matched = true;
      ++used_[{Slot::Tap, a->t_ns}];
    }
    if (!matched && !found)
      found = Violation{"one-action-per-gesture",
                        "an action beyond the one of each gesture reported: " + host::toText(*a),
                        a->t_ns};
  }
  actions_.clear();
  return found;
}

}  // namespace soak
