// objc_retain and objc_release, as compiled code holds objects: they count as the retain and
// release messages do, and a class with its own retain or release is sent the message.
#include <ios/substrate.h>

#include "contract_fixture.h"

namespace contract {
namespace {

using ios::id;
using ios::SEL;

using RetainTest = RuntimeContractTest;

unsigned long countOf(id obj) { return ios::msgSend<unsigned long()>(obj, sel("retainCount")); }

TEST_F(RetainTest, RetainAndReleaseCountAsTheirMessagesDo) {
  Instance obj(registered(makeClass("Held")));
  const unsigned long before = countOf(obj.get());
  EXPECT_EQ(ios::objc_retain(obj.get()), obj.get());
  EXPECT_EQ(countOf(obj.get()), before + 1);
  ios::objc_release(obj.get());
  EXPECT_EQ(countOf(obj.get()), before);
  EXPECT_EQ(ios::objc_retain(nullptr), nullptr);
  ios::objc_release(nullptr);
}

ios::MethodSlot<id()> retainSlot;
id ownRetain(id self, SEL cmd) {
  RuntimeContractTest::calls().push_back("retain");
  return retainSlot(self, cmd);
}

ios::MethodSlot<void()> releaseSlot;
void ownRelease(id self, SEL cmd) {
  RuntimeContractTest::calls().push_back("release");
  releaseSlot(self, cmd);
}

TEST_F(RetainTest, AClassOfItsOwnRetainAndReleaseIsSentThem) {
  ios::Class cls = registered(makeClass("SelfCounting"));
  // Its own retain and release, which pass the call on to the root class's.
  retainSlot = {};
  releaseSlot = {};
  ios::hookMessage(cls, sel("retain"), &ownRetain, retainSlot);
  ios::hookMessage(cls, sel("release"), &ownRelease, releaseSlot);
  Instance obj(cls);
  const unsigned long before = countOf(obj.get());
  ios::objc_retain(obj.get());
  EXPECT_EQ(countOf(obj.get()), before + 1);
  ios::objc_release(obj.get());
  EXPECT_EQ(calls(), (std::vector<std::string>{"retain", "release"}));
  EXPECT_EQ(countOf(obj.get()), before);
}

}  // namespace
}  // namespace contract
