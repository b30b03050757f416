// A process's object memory: a freed object's memory keeps its tombstone, and so catches a message
// to it, until a new object of the same size takes it: never within the next 4,096 frees, then
// the memory freed longest ago first. Memory stays within the live objects and the latest frees.
#include <gtest/gtest.h>

#include <vector>

#include "host/crash.h"
#include "host/foundation.h"
#include "host/message.h"
#include "host/process.h"
#include "host/world.h"
#include "temp_root.h"

using namespace host;

namespace {

constexpr size_t kKept = Runtime::kTombstonesKept;

class ObjectMemoryTest : public ::testing::Test {
 protected:
  testing_support::TempRoot root;
  World world{DeviceInfo{}, root.path()};
  Process& proc = world.addProcess("SpringBoard", "com.apple.springboard");

  Id make(const char* className) {
    return proc.run([&] {
      return send<Id()>(send<Id()>(objc_getClass(className), sels::alloc()), sels::init());
    });
  }
  void release(Id obj) {
    proc.run([&] { send<void()>(obj, sel("release")); });
  }
  // Makes and frees `n` objects of the class, one at a time.
  void churn(const char* className, size_t n) {
    for (size_t i = 0; i < n; ++i) release(make(className));
  }
  size_t carved() const { return proc.runtime().objectMemory().slotsCarved(); }
};

// The freed list is caught through the 4,096 frees that follow it, even with objects of its size
// made all along; the next one made after them takes its memory, and a message to the old
// address is then a message to the new list.
TEST_F(ObjectMemoryTest, FreedMemoryIsTakenOnlyAfterTheLatestFreesAndThenByTheNewObject) {
  Id freed = make("NSMutableArray");
  release(freed);
  for (size_t i = 0; i < kKept; ++i) {
    Id other = make("NSMutableArray");
    ASSERT_NE(other, freed) << "taken after " << i << " later frees";
    release(other);
    ASSERT_TRUE(freed->deallocated());
  }
  EXPECT_THROW(proc.run([&] { send<unsigned long()>(freed, sel("count")); }), ProcessCrashed);

  Id next = make("NSMutableArray");
  ASSERT_EQ(next, freed);
  EXPECT_FALSE(freed->deallocated());
  proc.run([&] {
    Id text = send<Id(const char*)>(objc_getClass("NSString"), sel("stringWithUTF8String:"), "a");
    send<void(Id)>(next, sel("addObject:"), text);
    EXPECT_EQ(send<unsigned long()>(freed, sel("count")), 1u);
  });
  release(next);
}

// Frees of objects of other sizes never take it: the tombstone stays however many there are.
TEST_F(ObjectMemoryTest, MemoryFreedLongestAgoIsTakenFirstAndOnlyByItsSize) {
  const std::vector<Id> freed = {make("NSObject"), make("NSObject"), make("NSObject")};
  for (Id obj : freed) release(obj);
  churn("NSMutableArray", 3 * kKept);
  for (Id obj : freed) EXPECT_TRUE(obj->deallocated());

  const std::vector<Id> made = {make("NSObject"), make("NSObject"), make("NSObject")};
  EXPECT_EQ(made, freed);
  for (Id obj : made) release(obj);
}

// However long the run, the memory is that of the objects alive at once and the latest frees.
TEST_F(ObjectMemoryTest, MemoryStaysWithinTheLiveObjectsAndTheLatestFrees) {
  churn("NSObject", 10);
  const size_t before = carved();
  std::vector<Id> held;
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 100; ++i) held.push_back(make("NSObject"));
    churn("NSObject", 2 * kKept);
    for (Id obj : held) release(obj);
    held.clear();
  }
  EXPECT_LE(carved() - before, kKept + 100);
}

}  // namespace
