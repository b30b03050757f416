// The device images' own guards of function-local statics (platform/device/runtime/
// static_guard.cpp), run here under other names (a program that linked them under their own
// would route every static of the test framework through them too): the Itanium C++ ABI's
// protocol as the compiler drives it, and the "done" byte its inline check reads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <latch>
#include <thread>
#include <vector>

extern "C" {
int deviceGuardAcquire(uint64_t* guard);
void deviceGuardRelease(uint64_t* guard);
void deviceGuardAbort(uint64_t* guard);
}

namespace {

uint8_t doneByte(const uint64_t& guard) { return reinterpret_cast<const uint8_t*>(&guard)[0]; }

// What the compiler makes of `static T t = init();` with the guard's calls spelled out.
template <class Init>
void initialiseOnce(uint64_t& guard, Init&& init) {
  if (__atomic_load_n(reinterpret_cast<uint8_t*>(&guard), __ATOMIC_ACQUIRE)) return;
  if (deviceGuardAcquire(&guard)) {
    init();
    deviceGuardRelease(&guard);
  }
}

TEST(DeviceStaticGuard, ManyThreadsInitialiseOnceAndAllSeeTheValueWhole) {
  constexpr int kThreads = 8;
  uint64_t guard = 0;
  std::atomic<int> initialisations{0}, arrived{0};
  int value = 0;
  std::latch start(kThreads);
  std::vector<int> seen(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      arrived.fetch_add(1);
      initialiseOnce(guard, [&] {
        initialisations.fetch_add(1);
        // Still initialising when every other thread has come for the value.
        while (arrived.load() < kThreads) std::this_thread::yield();
        value = 42;
      });
      seen[i] = value;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(initialisations.load(), 1);
  for (int v : seen) EXPECT_EQ(v, 42);
  EXPECT_EQ(doneByte(guard), 1);
}

TEST(DeviceStaticGuard, AnAbandonedInitialisationIsTriedAgain) {
  uint64_t guard = 0;
  ASSERT_EQ(deviceGuardAcquire(&guard), 1);
  deviceGuardAbort(&guard);  // the initialiser threw
  EXPECT_EQ(doneByte(guard), 0);
  ASSERT_EQ(deviceGuardAcquire(&guard), 1);
  deviceGuardRelease(&guard);
  EXPECT_EQ(doneByte(guard), 1);
  EXPECT_EQ(deviceGuardAcquire(&guard), 0);
}

TEST(DeviceStaticGuard, AThreadWaitingOnAnAbandonedInitialisationTakesItOver) {
  uint64_t guard = 0;
  ASSERT_EQ(deviceGuardAcquire(&guard), 1);
  std::atomic<bool> waiting{false};
  int taken = -1;
  std::thread other([&] {
    waiting.store(true);
    taken = deviceGuardAcquire(&guard);  // waits while the first initialisation is in progress
    if (taken) deviceGuardRelease(&guard);
  });
  while (!waiting.load()) std::this_thread::yield();
  deviceGuardAbort(&guard);
  other.join();
  EXPECT_EQ(taken, 1);
  EXPECT_EQ(doneByte(guard), 1);
}

}  // namespace
