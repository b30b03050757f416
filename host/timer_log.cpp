/*
 * Bookkeeping for timers and the merge of their records into a trace. scheduled hands out
 * increasing ids and appends, so the records stay sorted by id; fired and cancelled find a record
 * by binary search and stamp its end; forgetEnded drops ended records. One sequence counter stamps
 * both schedulings and ends, and withTimerRecords uses it with each record's trace position to
 * splice one or two trace records per timer into the trace.
 */
#include "host/timer_log.h"

#include <algorithm>
#include <stdexcept>

namespace host {

// Answers "?" for a value outside the enum.
const char* kindName(TimerKind k) {
  switch (k) {
    case TimerKind::Timer:
      return "timer";
    case TimerKind::Perform:
      return "perform";
    case TimerKind::Block:
      return "block";
  }
  return "?";
}

const char* endName(TimerEnd e) {
  switch (e) {
    case TimerEnd::Pending:
      return "pending";
    case TimerEnd::Fired:
      return "fired";
    case TimerEnd::Cancelled:
      return "cancelled";
  }
  return "?";
}

uint64_t TimerLog::scheduled(TimerRecord r) {
  // Nothing is kept and id 0 is returned, which fired and cancelled ignore.
  if (!keeping_) return 0;
  r.id = ++lastId_;
  r.end = TimerEnd::Pending;
  r.end_ns = -1;
  // One counter serves scheduling and ends, so it orders every moment across all timers.
  r.scheduledSeq = ++seq_;
  records_.push_back(std::move(r));
  return records_.back().id;
}

const TimerRecord* TimerLog::find(uint64_t id) const {
  // Ids only grow, so the records stay sorted by id whatever has been let go.
  auto it = std::lower_bound(records_.begin(), records_.end(), id,
                             [](const TimerRecord& r, uint64_t want) { return r.id < want; });
  // With ids 1, 2 and 4 kept, find(3) lands on 4 and answers null.
  return it != records_.end() && it->id == id ? &*it : nullptr;
}

TimerRecord* TimerLog::findMutable(uint64_t id) {
  if (id == 0) return nullptr;
  // An id above lastId_ was never handed out, unlike one that has been let go.
  if (id > lastId_) throw std::logic_error("no timer record " + std::to_string(id));
  // A record let go has ended, and an ended timer neither fires nor is cancelled again.
  return const_cast<TimerRecord*>(find(id));
}

void TimerLog::fired(uint64_t id, int64_t now_ns, size_t atRecord) {
  TimerRecord* r = findMutable(id);
  if (!r) return;
  r->end = TimerEnd::Fired;
  r->end_ns = now_ns;
  r->endAtRecord = atRecord;
  r->endSeq = ++seq_;
}

void TimerLog::cancelled(uint64_t id, int64_t now_ns, size_t atRecord, std::string by) {
  TimerRecord* r = findMutable(id);
  // Only a timer still waiting can be cancelled; a second cancel changes nothing.
  if (!r || r->end != TimerEnd::Pending) return;
  r->end = TimerEnd::Cancelled;
  r->end_ns = now_ns;
  r->endAtRecord = atRecord;
  r->endSeq = ++seq_;
  r->cancelledBy = std::move(by);
}

void TimerLog::forgetEnded(const std::vector<uint64_t>& ids) {
  if (ids.empty()) return;
  // Sorted for binary_search; a listed timer that is still pending is kept.
  std::vector<uint64_t> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  std::erase_if(records_, [&](const TimerRecord& r) {
    return r.end != TimerEnd::Pending && std::binary_search(sorted.begin(), sorted.end(), r.id);
  });
}

TraceRecord scheduledRecord(const TimerRecord& t) {
  Json a = Json::object();
  a["id"] = t.id;
  a["kind"] = kindName(t.kind);
  if (!t.target.empty()) a["target"] = t.target;
  a["selector"] = t.selector;
  a["delay"] = secondsJson(t.delay_ns);
  if (!t.site.empty()) a["site"] = t.site;
  return TraceRecord{t.scheduled_ns, t.proc, t.by, "timer.scheduled", std::move(a)};
}

TraceRecord endRecord(const TimerRecord& t) {
  Json e = Json::object();
  e["id"] = t.id;
  e["selector"] = t.selector;
  if (t.end == TimerEnd::Cancelled) e["by"] = t.cancelledBy;
  // Anything not Fired is written as timer.cancelled, so only ended timers come here.
  return TraceRecord{t.end_ns, t.proc, t.by,
                     t.end == TimerEnd::Fired ? "timer.fired" : "timer.cancelled", std::move(e)};
}

std::vector<TraceRecord> withTimerRecords(const std::vector<TraceRecord>& trace,
                                          const std::vector<TimerRecord>& timers) {
  struct Insert {
    size_t at;     // before trace record `at`
    uint64_t seq;  // the order they happened in
    TraceRecord record;
  };
  std::vector<Insert> inserts;
  for (const TimerRecord& t : timers) {
    inserts.push_back({t.scheduledAtRecord, t.scheduledSeq, scheduledRecord(t)});
    if (t.end == TimerEnd::Pending) continue;
    inserts.push_back({t.endAtRecord, t.endSeq, endRecord(t)});
  }
  std::sort(inserts.begin(), inserts.end(), [](const Insert& a, const Insert& b) {
    // Ties at one trace position go in the order they happened: an end with seq 4 and a scheduling
    // with seq 5, both at 3, come out end first, before trace record 3.
    return a.at != b.at ? a.at < b.at : a.seq < b.seq;
  });
  std::vector<TraceRecord> out;
  out.reserve(trace.size() + inserts.size());
  size_t next = 0;
  // Runs to trace.size() inclusive, so inserts made after the last record land at the end.
  for (size_t i = 0; i <= trace.size(); ++i) {
    while (next < inserts.size() && inserts[next].at == i) out.push_back(inserts[next++].record);
    if (i < trace.size()) out.push_back(trace[i]);
  }
  return out;
}

}  // namespace host
