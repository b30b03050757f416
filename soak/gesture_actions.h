// The soak's ledger of gestures and actions: each gesture the recogniser reports (a hold, tap or
// unlock timer firing, or a double tap dispatched at its lift) runs at most one action, and every
// emulated press, toggle or unlock the plug-in makes belongs to such a report.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "host/timer_log.h"
#include "host/trace.h"
#include "soak/invariants.h"

namespace soak {

class GestureActions {
 public:
  // Read from the trace in order: the screen lighting or going dark, and each sensor event
  // delivered to SpringBoard (a finger-down may start a hold and an unlock timer, a lift a tap
  // timer or the double tap's dispatch).
  void screen(bool on) { screenOn_ = on; }
  void sensorEvent(int64_t t_ns, int64_t code);
  // A plug-in action of this step that is not SpringBoard's own call passing through.
  void action(const host::TraceRecord& r);
  // Matches this step's actions with the reports that fired in it, then lets the timer log go of
  // the timers that ended.
  std::optional<Violation> settle(host::TimerLog& timers);

 private:
  enum class Slot { Hold, Unlock, Tap };
  bool freeSlot(Slot slot, int64_t t_ns) const;

  bool screenOn_ = true;
  int64_t darkDownAt_ns_ = -1;  // the last finger-down on a dark screen: a quick wake's instant
  std::map<int64_t, int> downs_, lifts_;           // sensor events by instant
  std::map<std::pair<Slot, int64_t>, int> used_;   // reports that ran an action, by slot
  std::vector<const host::TraceRecord*> actions_;  // this step's
};

}  // namespace soak
