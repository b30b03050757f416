#include "host/event_queue.h"

#include <algorithm>
#include <stdexcept>

namespace host {

namespace {
// An event's id carries its slot in the low bits, so that cancelling finds it without a search.
constexpr int kSlotBits = 24;
constexpr uint64_t kSlotMask = (uint64_t{1} << kSlotBits) - 1;
}  // namespace

EventId EventQueue::push(int64_t at_ns, Event event) {
  uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    if (slots_.size() > kSlotMask) throw std::length_error("too many pending run-loop events");
    slot = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  const uint64_t seq = ++seq_;
  slots_[slot].seq = seq;
  slots_[slot].event = std::move(event);
  heap_.push_back(Entry{at_ns, seq, slot});
  std::push_heap(heap_.begin(), heap_.end(), Later{});
  ++live_;
  return (seq << kSlotBits) | slot;
}

bool EventQueue::pending(EventId id) const {
  const uint64_t slot = id & kSlotMask;
  return id != 0 && slot < slots_.size() && slots_[slot].seq == (id >> kSlotBits);
}

void EventQueue::cancel(EventId id) {
  if (!pending(id)) return;
  release(static_cast<uint32_t>(id & kSlotMask));
  dropDeadEntries();
}

EventQueue::Event EventQueue::pop(int64_t& at_ns) {
  if (heap_.empty()) throw std::logic_error("no pending run-loop event");
  std::pop_heap(heap_.begin(), heap_.end(), Later{});
  const Entry first = heap_.back();
  heap_.pop_back();
  at_ns = first.at_ns;
  Event event = std::move(slots_[first.slot].event);
  release(first.slot);
  dropDeadEntries();
  return event;
}

void EventQueue::clear() {
  heap_.clear();
  free_.clear();
  slots_.clear();
  live_ = 0;
}

void EventQueue::release(uint32_t slot) {
  slots_[slot].seq = 0;
  slots_[slot].event = Event{};
  free_.push_back(slot);
  --live_;
}

void EventQueue::dropDeadEntries() {
  // The first entry is always a pending event's, so that nextTime() needs no search.
  while (!heap_.empty() && !live(heap_.front())) {
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    heap_.pop_back();
  }
  // Cancelled timers far in the future would otherwise pile up while time stands still.
  if (heap_.size() > 64 && heap_.size() > 2 * live_) {
    std::erase_if(heap_, [this](const Entry& e) { return !live(e); });
    std::make_heap(heap_.begin(), heap_.end(), Later{});
  }
}

}  // namespace host
