// The run loops' queue: due order, cancelling by id, and slots reused without confusing an old id
// with a new event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/event_queue.h"

namespace {

using host::EventId;
using host::EventQueue;

struct Recorder {
  std::vector<std::string> ran;
  EventQueue queue;

  EventId add(int64_t at_ns, std::string name) {
    return queue.push(at_ns,
                      EventQueue::Event{nullptr, nullptr, [this, name] { ran.push_back(name); }});
  }
  void runAll() {
    while (!queue.empty()) {
      int64_t at = 0;
      queue.pop(at).fn();
    }
  }
};

TEST(EventQueue, RunsByTimeThenBySchedulingOrder) {
  Recorder r;
  r.add(30, "c");
  r.add(10, "a1");
  r.add(20, "b");
  r.add(10, "a2");
  r.add(10, "a3");
  EXPECT_EQ(r.queue.nextTime(), 10);
  r.runAll();
  EXPECT_EQ(r.ran, (std::vector<std::string>{"a1", "a2", "a3", "b", "c"}));
  EXPECT_EQ(r.queue.nextTime(), -1);
}

TEST(EventQueue, AnOldIdNeverReachesTheEventThatReusedItsSlot) {
  Recorder r;
  const EventId first = r.add(10, "first");
  r.queue.cancel(first);
  const EventId second = r.add(20, "second");  // takes the freed slot
  EXPECT_NE(first, second);
  EXPECT_FALSE(r.queue.pending(first));
  EXPECT_TRUE(r.queue.pending(second));
  r.queue.cancel(first);  // cancelled once already: changes nothing
  EXPECT_TRUE(r.queue.pending(second));
  EXPECT_EQ(r.queue.nextTime(), 20);
  r.runAll();
  EXPECT_EQ(r.ran, (std::vector<std::string>{"second"}));
  EXPECT_FALSE(r.queue.pending(second));
}

TEST(EventQueue, CancellingThousandsWhileTimeStandsStillKeepsTheRestInOrder) {
  // As a stream of touches does: each schedules a timer far ahead and cancels the last one.
  Recorder r;
  std::vector<EventId> ids;
  for (int i = 0; i < 5000; ++i) ids.push_back(r.add(1000 - i % 7, std::to_string(i)));
  std::vector<std::string> kept;
  for (int i = 0; i < 5000; ++i) {
    if (i % 250 == 0) continue;
    r.queue.cancel(ids[i]);
  }
  int64_t first = -1;
  for (int at = 994; at <= 1000; ++at)
    for (int i = 0; i < 5000; i += 250)
      if (1000 - i % 7 == at) {
        kept.push_back(std::to_string(i));
        if (first < 0) first = at;
      }
  EXPECT_EQ(r.queue.nextTime(), first);
  r.runAll();
  EXPECT_EQ(r.ran, kept);
}

}  // namespace
