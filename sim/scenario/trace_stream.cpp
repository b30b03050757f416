#include "sim/scenario/trace_stream.h"

#include <algorithm>
#include <utility>

namespace sim::scenario {

void TraceStream::record(const host::TraceRecord& r) {
  timersSoFar();
  output_(r);
}

void TraceStream::timersSoFar() {
  if (!timers_) return;
  const std::vector<host::TimerRecord>& all = timers_->records();
  // A timer's moments are numbered in the order they happened, and the trace only grows: what
  // happened since the last trace record, in that order, is what the merge puts before the next.
  std::vector<std::pair<uint64_t, host::TraceRecord>> happened;
  std::erase_if(pending_, [&](uint64_t id) {
    const host::TimerRecord& t = all[id - 1];
    if (t.end == host::TimerEnd::Pending) return false;
    happened.emplace_back(t.endSeq, host::endRecord(t));
    return true;
  });
  for (; scheduledSeen_ < all.size(); ++scheduledSeen_) {
    const host::TimerRecord& t = all[scheduledSeen_];
    happened.emplace_back(t.scheduledSeq, host::scheduledRecord(t));
    if (t.end == host::TimerEnd::Pending)
      pending_.push_back(t.id);
    else
      happened.emplace_back(t.endSeq, host::endRecord(t));
  }
  std::sort(happened.begin(), happened.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [seq, r] : happened) output_(r);
}

}  // namespace sim::scenario
