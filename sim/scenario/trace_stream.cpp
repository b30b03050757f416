#include "sim/scenario/trace_stream.h"

#include <algorithm>
#include <utility>

namespace sim::scenario {

void TraceStream::recordMade(const host::TraceRecordView& r) {
  timersSoFar();
  output_(r);
}

void TraceStream::timersSoFar() {
  if (!timers_) return;
  // A timer's moments are numbered in the order they happened, and the trace only grows: what
  // happened since the last trace record, in that order, is what the merge puts before the next.
  std::vector<std::pair<uint64_t, host::TraceRecord>> happened;
  std::erase_if(pending_, [&](uint64_t id) {
    const host::TimerRecord* t = timers_->find(id);
    if (!t) return true;
    if (t->end == host::TimerEnd::Pending) return false;
    happened.emplace_back(t->endSeq, host::endRecord(*t));
    written_.push_back(id);
    return true;
  });
  const std::vector<host::TimerRecord>& all = timers_->records();
  // Ids only grow: the records not yet passed on are the last ones.
  auto next =
      std::upper_bound(all.begin(), all.end(), scheduledSeen_,
                       [](uint64_t seen, const host::TimerRecord& t) { return seen < t.id; });
  for (; next != all.end(); ++next) {
    const host::TimerRecord& t = *next;
    scheduledSeen_ = t.id;
    happened.emplace_back(t.scheduledSeq, host::scheduledRecord(t));
    if (t.end == host::TimerEnd::Pending) {
      pending_.push_back(t.id);
    } else {
      happened.emplace_back(t.endSeq, host::endRecord(t));
      written_.push_back(t.id);
    }
  }
  std::sort(happened.begin(), happened.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [seq, r] : happened) output_(r);
  if (forgetWritten_) timers_->forgetEnded(written_);
  written_.clear();
}

}  // namespace sim::scenario
