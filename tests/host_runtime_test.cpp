// The object runtime: messages to nothing, replacement chains, signatures, added methods,
// instance variables, and what a plug-in's calls leave in the trace.
#include <gtest/gtest.h>

#include "host/foundation.h"
#include "host/message.h"
#include "host/process.h"
#include "host/world.h"
#include "temp_root.h"

using namespace host;

namespace {

class RuntimeTest : public ::testing::Test {
 protected:
  testing_support::TempRoot root;
  World world{DeviceInfo{}, root.path()};
  Process& proc = world.addProcess("SpringBoard", "com.apple.springboard");
  ImageInstance plugin{"plugin", "/plugin.dylib", &proc};

  Class* defineCounter() {
    return proc.run([&] {
      Class* c = proc.runtime().defineClass("Counter", objc_getClass("NSObject"));
      defineMethod<int64_t(int64_t)>(
          c, "add:", [](Id, Sel, int64_t v) { return v + 1; }, true);
      return c;
    });
  }
};

TEST_F(RuntimeTest, MessageToNothingAnswersZero) {
  proc.run([&] {
    EXPECT_EQ(objc_getClass("NoSuchClass"), nullptr);
    Id none = send<Id()>(objc_getClass("NoSuchClass"), sel("sharedInstance"));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(send<int64_t(int64_t)>(none, sel("add:"), 5), 0);
    EXPECT_FALSE(send<bool()>(none, sel("isUILocked")));
    EXPECT_EQ(send<double()>(none, sel("value")), 0.0);
  });
}

TEST_F(RuntimeTest, UnknownSelectorFailsLoudly) {
  Class* c = defineCounter();
  proc.run([&] {
    Id obj = send<Id()>(send<Id()>(c, sels::alloc()), sels::init());
    EXPECT_THROW(send<void()>(obj, sel("noSuchMethod")), UnrecognizedSelector);
  });
}

TEST_F(RuntimeTest, ChainedReplacementsEachReachTheOneBefore) {
  Class* c = defineCounter();
  std::vector<std::string> calls;
  Slot<int64_t(int64_t)> first, second;
  proc.run([&] {
    ContextScope inPlugin(&proc, &plugin);
    hookMessage<int64_t(int64_t)>(
        c, sel("add:"),
        [&](Id self, Sel cmd, int64_t v) {
          calls.push_back("first");
          return first(self, cmd, v * 10);
        },
        first);
    hookMessage<int64_t(int64_t)>(
        c, sel("add:"),
        [&](Id self, Sel cmd, int64_t v) {
          calls.push_back("second");
          return second(self, cmd, v + 2);
        },
        second);
  });
  const int64_t result = proc.run([&] {
    Id obj = send<Id()>(send<Id()>(c, sels::alloc()), sels::init());
    return send<int64_t(int64_t)>(obj, sel("add:"), 1);
  });
  EXPECT_EQ(calls, (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(result, (1 + 2) * 10 + 1);
}

TEST_F(RuntimeTest, SignatureMismatchFailsLoudly) {
  Class* c = defineCounter();
  proc.run([&] {
    Id obj = send<Id()>(send<Id()>(c, sels::alloc()), sels::init());
    EXPECT_THROW(send<int64_t(int32_t)>(obj, sel("add:"), 1), SignatureMismatch);
    EXPECT_THROW(send<void(int64_t)>(obj, sel("add:"), 1), SignatureMismatch);
    Slot<void(Id)> slot;
    EXPECT_THROW(hookMessage<void(Id)>(
                     c, sel("add:"), [](Id, Sel, Id) {}, slot),
                 SignatureMismatch);
    // The failed replacement changed nothing.
    EXPECT_EQ(send<int64_t(int64_t)>(obj, sel("add:"), 1), 2);
  });
}

TEST_F(RuntimeTest, ReplacingOnAMissingClassLeavesAnEmptySlotThatDoesNothing) {
  Slot<bool()> slot;
  proc.run([&] {
    hookMessage<bool()>(
        objc_getClass("Absent"), sel("isThere"), [&](Id s, Sel c) { return !slot(s, c); }, slot);
  });
  EXPECT_EQ(slot.imp(), nullptr);
  EXPECT_FALSE(proc.run([&] { return slot(nullptr, sel("isThere")); }));
}

TEST_F(RuntimeTest, AddedMethodKeepsItsEncodingAndDoesNotReplace) {
  Class* c = defineCounter();
  proc.run([&] {
    ContextScope inPlugin(&proc, &plugin);
    EXPECT_TRUE(
        class_addMethod(c, sel("tapTimerFired:"), makeImp<void(Id)>([](Id, Sel, Id) {}), "v@:@@"));
    EXPECT_FALSE(class_addMethod(
        c, sel("add:"), makeImp<int64_t(int64_t)>([](Id, Sel, int64_t) { return int64_t(0); }),
        "q@:q"));
    EXPECT_FALSE(class_addMethod(nullptr, sel("x"), makeImp<void()>([](Id, Sel) {}), "v@:"));
  });
  ASSERT_NE(c->ownMethod(sel("tapTimerFired:")), nullptr);
  EXPECT_EQ(c->ownMethod(sel("tapTimerFired:"))->types, "v@:@@");
  const auto& recs = world.trace().records();
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].op, "class_addMethod");
  EXPECT_EQ(recs[0].args["types"], "v@:@@");
  EXPECT_EQ(recs[0].by, "plugin");
  EXPECT_EQ(recs[2].args["class"], nullptr);
}

TEST_F(RuntimeTest, ClassMethodsLiveOnTheMetaclass) {
  proc.run([&] {
    Class* c = proc.runtime().defineClass("Manager", objc_getClass("NSObject"));
    defineMethod<bool()>(c->isa(), "reachabilitySupported", [](Id, Sel) { return false; });
    EXPECT_EQ(object_getClass(c), c->isa());
    Slot<bool()> slot;
    hookMessage<bool()>(
        object_getClass(c), sel("reachabilitySupported"), [](Id, Sel) { return true; }, slot);
    EXPECT_TRUE(send<bool()>(c, sel("reachabilitySupported")));
    EXPECT_FALSE(slot(c, sel("reachabilitySupported")));
  });
}

TEST_F(RuntimeTest, InstanceVariablesAreFoundByNameAndTypeChecked) {
  proc.run([&] {
    Class* c = proc.runtime().defineClass("Monitor", objc_getClass("NSObject"));
    c->addIvar<uint8_t>("_screenIsOff");
    Class* sub = proc.runtime().defineClass("SubMonitor", c);
    Id obj = send<Id()>(send<Id()>(sub, sels::alloc()), sels::init());
    Ivar iv = class_getInstanceVariable(object_getClass(obj), "_screenIsOff");
    ASSERT_NE(iv, nullptr);
    EXPECT_EQ(ivarRef<uint8_t>(obj, iv), 0);
    ivarRef<uint8_t>(obj, iv) = 1;
    EXPECT_EQ(ivarRef<uint8_t>(obj, iv), 1);
    EXPECT_THROW(ivarRef<bool>(obj, iv), SignatureMismatch);
    EXPECT_EQ(class_getInstanceVariable(c, "_missing"), nullptr);
  });
}

TEST_F(RuntimeTest, KindAndResponseQueries) {
  Class* c = defineCounter();
  proc.run([&] {
    Class* sub = proc.runtime().defineClass("SubCounter", c);
    Id obj = send<Id()>(send<Id()>(sub, sels::alloc()), sels::init());
    EXPECT_TRUE(send<bool(Class*)>(obj, sels::isKindOfClass(), c));
    EXPECT_FALSE(send<bool(Class*)>(obj, sels::isKindOfClass(), objc_getClass("NSArray")));
    EXPECT_TRUE(send<bool(Sel)>(obj, sels::respondsToSelector(), sel("add:")));
    EXPECT_FALSE(send<bool(Sel)>(obj, sels::respondsToSelector(), sel("sub:")));
  });
}

TEST_F(RuntimeTest, OnlyAPluginsCallsOfTracedMethodsAreTraced) {
  Class* c = defineCounter();
  proc.run([&] {
    defineMethod<int64_t()>(c, "query", [](Id, Sel) { return int64_t(3); });
    Id obj = send<Id()>(send<Id()>(c, sels::alloc()), sels::init());
    send<int64_t(int64_t)>(obj, sel("add:"), 1);  // the device's own call
    ContextScope inPlugin(&proc, &plugin);
    send<int64_t(int64_t)>(obj, sel("add:"), 41);
    send<int64_t()>(obj, sel("query"));
  });
  const auto& recs = world.trace().records();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].op, "add:");
  EXPECT_EQ(recs[0].by, "plugin");
  EXPECT_EQ(recs[0].args["add"], 41);
  EXPECT_EQ(recs[0].args["self"], "Counter");
}

TEST_F(RuntimeTest, PassingOnToTheDeviceIsMarkedInTheTrace) {
  Class* c = defineCounter();
  Slot<int64_t(int64_t)> slot;
  proc.run([&] {
    ContextScope inPlugin(&proc, &plugin);
    hookMessage<int64_t(int64_t)>(
        c, sel("add:"), [&](Id s, Sel cmd, int64_t v) { return slot(s, cmd, v); }, slot);
  });
  world.trace().clear();
  proc.run([&] {
    Id obj = send<Id()>(send<Id()>(c, sels::alloc()), sels::init());
    send<int64_t(int64_t)>(obj, sel("add:"), 7);  // SpringBoard calls; the replacement passes on
  });
  const auto& recs = world.trace().records();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].args["passedOn"], true);
  EXPECT_EQ(recs[0].args["add"], 7);
}

}  // namespace
