// The plug-ins' one-shot timers, delayed performs and main-queue blocks, each with when it was
// scheduled and how it ended. Kept beside the trace, not in it, so that a run's trace reads the
// same with or without them; a report merges the two when asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/trace.h"

namespace host {

enum class TimerKind { Timer, Perform, Block };  // NSTimer, performSelector:afterDelay:, dispatch
enum class TimerEnd { Pending, Fired, Cancelled };

struct TimerRecord {
  uint64_t id = 0;  // 1, 2, ... in the order they were scheduled
  TimerKind kind = TimerKind::Timer;
  std::string proc;
  std::string by;        // the image whose code runs when it fires, or "device"
  std::string target;    // the receiver's description; empty for a block
  std::string selector;  // what runs: a selector, or "^function" for a block
  std::string site;      // a block's source file and line ("control_center.cpp:13")
  int64_t scheduled_ns = 0;
  int64_t delay_ns = 0;  // from scheduling to when it is due
  TimerEnd end = TimerEnd::Pending;
  int64_t end_ns = -1;      // when it fired or was cancelled
  std::string cancelledBy;  // "invalidate", "cancelPreviousPerformRequests"
  // How many trace records existed at scheduling and at the end, and the order of these moments
  // among all timers': places the timers' records among the trace's own when the two are merged.
  size_t scheduledAtRecord = 0;
  size_t endAtRecord = 0;
  uint64_t scheduledSeq = 0;
  uint64_t endSeq = 0;

  int64_t due_ns() const { return scheduled_ns + delay_ns; }
};

const char* kindName(TimerKind k);  // "timer", "perform", "block"
const char* endName(TimerEnd e);    // "pending", "fired", "cancelled"

// The log keeps nothing until a reader asks it to keep the timers (a run whose output shows them):
// most runs never read them, and a long run would otherwise hold every timer it ever scheduled.
class TimerLog {
 public:
  // From now on, records each timer scheduled; with `false`, keeps none again.
  void keep(bool on) { keeping_ = on; }
  bool keeping() const { return keeping_; }

  // Starts a record (scheduled_ns and scheduledAtRecord set by the caller); answers its id, or 0
  // when the log keeps nothing (the caller need build no record then: see keeping()).
  uint64_t scheduled(TimerRecord r);
  // The end of the timer `id`; nothing for id 0 or a record already let go.
  void fired(uint64_t id, int64_t now_ns, size_t atRecord);
  void cancelled(uint64_t id, int64_t now_ns, size_t atRecord, std::string by);
  // The records kept, in the order they were scheduled (ids ascending, not always contiguous).
  const std::vector<TimerRecord>& records() const { return records_; }
  // The kept record of `id`, or null.
  const TimerRecord* find(uint64_t id) const;
  // Lets go of the ended records among `ids`, once a reader that streams them has written them.
  void forgetEnded(const std::vector<uint64_t>& ids);

 private:
  TimerRecord* findMutable(uint64_t id);

  bool keeping_ = false;
  std::vector<TimerRecord> records_;
  uint64_t lastId_ = 0;
  uint64_t seq_ = 0;
};

// The records a timer adds to the trace when they are merged: `timer.scheduled`, and
// `timer.fired` or `timer.cancelled` once it has ended.
TraceRecord scheduledRecord(const TimerRecord& t);
TraceRecord endRecord(const TimerRecord& t);

// The trace with the timers' records among its own: `timer.scheduled` (id kind target selector
// delay [site]), then `timer.fired` or `timer.cancelled` (id selector [by]), each at its instant
// and in the order it happened relative to the trace's records.
std::vector<TraceRecord> withTimerRecords(const std::vector<TraceRecord>& trace,
                                          const std::vector<TimerRecord>& timers);

}  // namespace host
