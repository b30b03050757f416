// Method replacement: the previous implementation is handed back through the caller's slot,
// hooks chain, inherited and class methods are replaced without touching other classes, and a
// replacement of the wrong shape is refused.
#include <ios/substrate.h>

#include "contract_fixture.h"

namespace contract {
namespace {

using ios::id;
using ios::SEL;

using HookTest = RuntimeContractTest;

// Each logs its name to calls() so a test can check the order of a chain. original adds 1 and
// otherOriginal adds 1000, so a result tells them apart.
long original(id, SEL, long x) {
  RuntimeContractTest::calls().push_back("original");
  return x + 1;
}

long otherOriginal(id, SEL, long x) {
  RuntimeContractTest::calls().push_back("other");
  return x + 1000;
}

// A global, because the hook is a plain function with no other way to reach the previous
// implementation. Each test resets it with {} before hooking, so no value is left over from an
// earlier test. firstHook multiplies by 10: with 4, original gives 5 and the hook 50.
ios::MethodSlot<long(long)> firstSlot;
long firstHook(id self, SEL cmd, long x) {
  RuntimeContractTest::calls().push_back("first");
  return firstSlot(self, cmd, x) * 10;
}

// Adds 5 to what the previous implementation answers. Over firstHook and original, 4 gives 5, then
// 50, then 55.
ios::MethodSlot<long(long)> secondSlot;
long secondHook(id self, SEL cmd, long x) {
  RuntimeContractTest::calls().push_back("second");
  return secondSlot(self, cmd, x) + 5;
}

long send(ios::id obj, long x) { return ios::msgSend<long(long)>(obj, sel("compute:"), x); }

// The slot holds the replaced implementation as soon as hookMessage returns, before any message is
// sent.
TEST_F(HookTest, ReplacementHandsBackThePreviousImplementationThroughTheSlot) {
  ios::Class cls = makeClass("Hooked");
  ASSERT_TRUE(addMethod<long(long)>(cls, "compute:", &original));
  registered(cls);
  Instance obj(cls);

  firstSlot = {};
  ios::hookMessage(cls, sel("compute:"), &firstHook, firstSlot);

  ASSERT_EQ(firstSlot.get(), ios::imp(&original));
  EXPECT_EQ(send(obj.get(), 4), 50);
  EXPECT_EQ(calls(), (std::vector<std::string>{"first", "original"}));
}

// The second hook's slot receives firstHook, not original, so the call runs through the chain
// latest first.
TEST_F(HookTest, TwoHooksOnOneMethodBothPassTheCallOnLatestFirst) {
  ios::Class cls = makeClass("Chained");
  ASSERT_TRUE(addMethod<long(long)>(cls, "compute:", &original));
  registered(cls);
  Instance obj(cls);

  firstSlot = {};
  secondSlot = {};
  ios::hookMessage(cls, sel("compute:"), &firstHook, firstSlot);
  ios::hookMessage(cls, sel("compute:"), &secondHook, secondSlot);

  ASSERT_EQ(secondSlot.get(), ios::imp(&firstHook));
  EXPECT_EQ(send(obj.get(), 4), 55);
  EXPECT_EQ(calls(), (std::vector<std::string>{"second", "first", "original"}));
}

// Hooking in derived hands back base's original and gives derived a method of its own. Base and
// sibling still reach original unhooked: 1 gives 2 for them, and 2 then 20 for derived.
TEST_F(HookTest, HookingAnInheritedMethodOverridesItInTheSubclassOnly) {
  ios::Class base = makeClass("Base");
  ASSERT_TRUE(addMethod<long(long)>(base, "compute:", &original));
  registered(base);
  ios::Class derived = registered(makeClass("Derived", base));
  ios::Class sibling = registered(makeClass("Sibling", base));
  Instance baseObj(base), derivedObj(derived), siblingObj(sibling);

  firstSlot = {};
  ios::hookMessage(derived, sel("compute:"), &firstHook, firstSlot);

  ASSERT_EQ(firstSlot.get(), ios::imp(&original));
  EXPECT_EQ(send(derivedObj.get(), 1), 20);
  EXPECT_EQ(send(baseObj.get(), 1), 2);
  EXPECT_EQ(send(siblingObj.get(), 1), 2);
  EXPECT_EQ(calls(), (std::vector<std::string>{"first", "original", "original", "original"}));

  // The subclass now has a method of its own: adding one answers NO.
  EXPECT_FALSE(addMethod<long(long)>(derived, "compute:", &otherOriginal));
}

// derived has no method of its own, so its lookup reaches base's new hook even though derived was
// made first: 2 gives 3, then 30.
TEST_F(HookTest, HookingTheSuperclassLaterStillReachesASubclassThatInherits) {
  ios::Class base = makeClass("LateBase");
  ASSERT_TRUE(addMethod<long(long)>(base, "compute:", &original));
  registered(base);
  ios::Class derived = registered(makeClass("LateDerived", base));
  Instance derivedObj(derived);

  firstSlot = {};
  ios::hookMessage(base, sel("compute:"), &firstHook, firstSlot);

  ASSERT_EQ(firstSlot.get(), ios::imp(&original));
  EXPECT_EQ(send(derivedObj.get(), 2), 30);
  EXPECT_EQ(calls(), (std::vector<std::string>{"first", "original"}));
}

// Doubles its argument without logging, so the log shows only the hook: 3 gives 6, then 60.
long classOriginal(id, SEL, long x) { return x * 2; }

TEST_F(HookTest, AClassMethodIsHookedOnTheMetaclass) {
  ios::Class cls = makeClass("Factory");
  ASSERT_TRUE(addMethod<long(long)>(ios::object_getClass(reinterpret_cast<id>(cls)),
                                    "compute:", &classOriginal));
  registered(cls);

  firstSlot = {};
  ios::hookMessage(ios::object_getClass(reinterpret_cast<id>(cls)), sel("compute:"), &firstHook,
                   firstSlot);

  ASSERT_EQ(firstSlot.get(), ios::imp(&classOriginal));
  EXPECT_EQ(ios::msgSend<long(long)>(cls, sel("compute:"), 3), 60);
  EXPECT_EQ(calls(), (std::vector<std::string>{"first"}));
}

// Its int(int) shape does not match the method's long(long) encoding.
int wrongShape(id, SEL, int x) { return x; }

// The refusal is a std::logic_error whose message names the selector. The slot stays empty and the
// method is untouched: 1 still gives 2.
TEST_F(HookTest, AReplacementOfAnotherSignatureIsRefusedAndChangesNothing) {
  ios::Class cls = makeClass("Strict");
  ASSERT_TRUE(addMethod<long(long)>(cls, "compute:", &original));
  registered(cls);
  Instance obj(cls);

  ios::MethodSlot<int(int)> slot;
  try {
    ios::hookMessage(cls, sel("compute:"), &wrongShape, slot);
    FAIL() << "a replacement of another signature was accepted";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("compute:"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(slot);
  EXPECT_EQ(send(obj.get(), 1), 2);
}

// Its IMP is built by a bare cast below, so no signature is recorded for it.
long uncheckedOriginal(id, SEL, long x) { return x; }

// With no recorded signature, hookMessage throws and leaves the slot empty.
TEST_F(HookTest, AMethodOfUnknownSignatureIsNotReplaced) {
  ios::Class cls = makeClass("Opaque");
  // Cast without imp(): nothing can tell whether a replacement matches it.
  ios::IMP raw = reinterpret_cast<ios::IMP>(reinterpret_cast<void (*)()>(&uncheckedOriginal));
  ASSERT_TRUE(ios::class_addMethod(cls, sel("compute:"), raw, "q@:q"));
  registered(cls);

  firstSlot = {};
  EXPECT_THROW(ios::hookMessage(cls, sel("compute:"), &firstHook, firstSlot), std::logic_error);
  EXPECT_FALSE(firstSlot);
  // Still the original: sending to it is refused for the same reason, not answered by the hook.
  Instance obj(cls);
  EXPECT_THROW(send(obj.get(), 1), std::logic_error);
  EXPECT_TRUE(calls().empty());
}

// MSHookMessageEx takes only the slot's address, so nothing is checked when the slot is filled;
// the check happens at the call, which throws before any implementation runs.
TEST_F(HookTest, ASlotCalledWithAnotherSignatureIsRefused) {
  ios::Class cls = makeClass("Slotted");
  ASSERT_TRUE(addMethod<long(long)>(cls, "compute:", &original));
  registered(cls);
  Instance obj(cls);

  // The untyped form lets a slot of the wrong shape receive the implementation.
  ios::MethodSlot<int(int)> slot;
  ios::MSHookMessageEx(cls, sel("compute:"), ios::imp(&otherOriginal), slot.address());
  ASSERT_EQ(slot.get(), ios::imp(&original));

  EXPECT_THROW(slot(obj.get(), sel("compute:"), 1), std::logic_error);
  EXPECT_TRUE(calls().empty());
}

// rest holds the arguments after first, with the nil terminator not counted. The method answers
// the last of them, or first when there are none.
id lastOfList(id, SEL, id first, ios::VarArgs rest) {
  RuntimeContractTest::calls().push_back("list of " + std::to_string(rest.count + 1));
  return rest.count ? rest.items[rest.count - 1] : first;
}

ios::MethodSlot<id(id, ios::VarArgs)> listSlot;
// Passes the whole list on unchanged but answers the first item, so the result shows which
// function decided it.
id firstOfList(id self, SEL cmd, id first, ios::VarArgs rest) {
  RuntimeContractTest::calls().push_back("hook");
  listSlot(self, cmd, first, rest);
  return first;
}

// With a, b and nil, the original sees two items and would answer b, but the hook answers a.
TEST_F(HookTest, AVariadicMethodIsHookedAndItsSlotPassesTheListOn) {
  ios::Class cls = makeClass("Lister");
  ASSERT_TRUE(addMethod<id(id, ...)>(cls, "list:", &lastOfList));
  registered(cls);
  Instance obj(cls), a(cls), b(cls);

  listSlot = {};
  ios::hookMessage(cls, sel("list:"), &firstOfList, listSlot);

  ASSERT_EQ(listSlot.get(), ios::imp(&lastOfList));
  EXPECT_EQ(ios::msgSend<id(id, ...)>(obj.get(), sel("list:"), a.get(), b.get(), nullptr), a.get());
  EXPECT_EQ(calls(), (std::vector<std::string>{"hook", "list of 2"}));
}

// Looking up a name never made answers nil, and hookMessage on a nil class changes nothing.
TEST_F(HookTest, AMissingClassReplacesNothingAndLeavesTheSlotEmpty) {
  firstSlot = {};
  ios::hookMessage(ios::objc_getClass(uniqueName("Absent").c_str()), sel("compute:"), &firstHook,
                   firstSlot);
  EXPECT_FALSE(firstSlot);
  // An empty slot answers zero without calling anything.
  EXPECT_EQ(firstSlot(nullptr, sel("compute:"), 7), 0);
}

// The hook is added as a new method and the slot stays empty. firstHook's call through the empty
// slot gets 0, and 0 times 10 is still 0; only "first" is logged.
TEST_F(HookTest, HookingAMethodTheClassLacksAddsItAndHandsBackNil) {
  ios::Class cls = registered(makeClass("Bare"));
  Instance obj(cls);

  firstSlot = {};
  ios::hookMessage(cls, sel("compute:"), &firstHook, firstSlot);

  ASSERT_FALSE(firstSlot);
  EXPECT_EQ(send(obj.get(), 3), 0);
  EXPECT_EQ(calls(), (std::vector<std::string>{"first"}));
}

}  // namespace
}  // namespace contract
