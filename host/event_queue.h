// The run loops' pending events, in the order they fall due: by time, then by the order they were
// scheduled. Scheduling and cancelling allocate nothing once the queue has grown, since a timer is
// scheduled and cancelled at every touch.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace host {

class Process;
struct ImageInstance;

using EventId = uint64_t;  // 0 is no event

class EventQueue {
 public:
  struct Event {
    Process* process = nullptr;
    const ImageInstance* owner = nullptr;
    std::function<void()> fn;
  };

  EventId push(int64_t at_ns, Event event);
  // Removes a pending event; nothing happens for one that ran or was cancelled.
  void cancel(EventId id);
  bool pending(EventId id) const;
  bool empty() const { return live_ == 0; }
  // When the first event falls due; -1 when none is pending.
  int64_t nextTime() const { return heap_.empty() ? -1 : heap_.front().at_ns; }
  // Takes the first event out of the queue, with its time.
  Event pop(int64_t& at_ns);
  void clear();

 private:
  // A pending event lives in a slot, reused once it has run or been cancelled; the heap holds
  // plain entries that name their slot and the event's sequence number. A cancelled event's entry
  // stays until it reaches the top, or until such entries outnumber the pending ones.
  struct Slot {
    uint64_t seq = 0;  // 0: free
    Event event;
  };
  struct Entry {
    int64_t at_ns;
    uint64_t seq;
    uint32_t slot;
  };
  // The heap's order, as a type so that the comparisons inline.
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.at_ns != b.at_ns ? a.at_ns > b.at_ns : a.seq > b.seq;
    }
  };
  bool live(const Entry& e) const { return slots_[e.slot].seq == e.seq; }
  void release(uint32_t slot);
  void dropDeadEntries();

  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  std::vector<Entry> heap_;  // a min-heap on (time, sequence) by Later
  uint64_t seq_ = 0;
  size_t live_ = 0;
};

}  // namespace host
