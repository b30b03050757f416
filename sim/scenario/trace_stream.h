// Handing a run's trace to an output while the run goes, the timers' records among the trace's
// own exactly where host::withTimerRecords would put them after the run.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/timer_log.h"
#include "host/trace.h"

namespace sim::scenario {

class TraceStream : public host::TraceSink {
 public:
  // Given each record as it is made; it is valid for the call only.
  using Output = std::function<void(const host::TraceRecordView&)>;

  // Without `timers`, only the trace's own records are passed on. With `forgetWritten`, a timer's
  // record leaves the log once both its records are written: nothing else will read it.
  TraceStream(host::TimerLog* timers, Output output, bool forgetWritten = false)
      : timers_(timers), output_(std::move(output)), forgetWritten_(forgetWritten) {}

  void record(const host::TraceRecord& r) override { recordMade(r); }
  void recordMade(const host::TraceRecordView& r) override;
  // Passes on what the timers did after the last trace record; call it once the run is over.
  void finish() { timersSoFar(); }

 private:
  // The timers' records since the last call, in the order they happened.
  void timersSoFar();

  host::TimerLog* timers_;
  Output output_;
  bool forgetWritten_;
  uint64_t scheduledSeen_ = 0;     // the last timer whose scheduling was passed on
  std::vector<uint64_t> pending_;  // ids passed on as scheduled and not yet as ended
  std::vector<uint64_t> written_;  // ids passed on as ended, for the log to let go
};

}  // namespace sim::scenario
