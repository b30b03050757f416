// The object runtime: messages to nothing, replacement chains, signatures, added methods,
// instance variables, and what a plug-in's calls leave in the trace.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "host/foundation.h"
#include "host/message.h"
#include "host/process.h"
#include "host/values.h"
#include "host/world.h"
#include "temp_root.h"

using namespace host;

namespace {

// Calls made inside a ContextScope with plugin count as the plug-in's; the trace tests below show
// that only those calls reach the trace.
class RuntimeTest : public ::testing::Test {
 protected:
  testing_support::TempRoot root;
  World world{DeviceInfo{}, root.path()};
  Process& proc = world.addProcess("SpringBoard", "com.apple.springboard");
  ImageInstance plugin{"plugin", "/plugin.dylib", &proc};

  // add: answers its argument plus one. The final true makes it traced: the trace test records
  // add: but not query, which is defined without it.
  Class* defineCounter() {
    return proc.run([&] {
      Class* c = proc.runtime().defineClass("Counter", objc_getClass("NSObject"));
      defineMethod<int64_t(int64_t)>(
          c, "add:", [](Id, Sel, int64_t v) { return v + 1; }, true);
      return c;
    });
  }
};

// No class is found, so the send goes to nil. A send to nil answers zero of every return type:
// nil, 0, false and 0.0.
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

// A class is found by its name's text, wherever that text lies: the same buffer holding another
// name finds the other class, and a name asked for before its class exists finds it once it does.
TEST_F(RuntimeTest, AClassIsFoundByItsNameWhereverTheTextLies) {
  proc.run([&] {
    std::string name = "NSObject";
    Class* object = objc_getClass(name);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(objc_getClass(name), object);
    name = "NSString";  // the same size, so the same buffer
    EXPECT_EQ(objc_getClass(name)->name(), "NSString");
    // Counted1 has no class yet; once the class is defined, the same string finds it.
    name = "Counted1";
    EXPECT_EQ(objc_getClass(name), nullptr);
    Class* counted = proc.runtime().defineClass("Counted1", object);
    EXPECT_EQ(objc_getClass(name), counted);
    EXPECT_EQ(objc_getClass("Counted1"), counted);
    // Only the first seven characters are asked for, and that name has no class.
    EXPECT_EQ(objc_getClass(std::string_view(name).substr(0, 7)), nullptr) << "Counted";
  });
}

// A selector is found by its name's text, wherever that text lies, as a class is.
TEST(Selectors, ASelectorIsFoundByItsNameWhereverTheTextLies) {
  std::string name = "selectorOne:";
  const Sel one = sel(name);
  EXPECT_EQ(sel(name), one);
  EXPECT_EQ(selName(one), "selectorOne:");
  name = "selectorTwo:";  // the same size, so the same buffer
  const Sel two = sel(name);
  EXPECT_NE(two, one);
  EXPECT_EQ(selName(two), "selectorTwo:");
  EXPECT_EQ(sel("selectorOne:"), one);
  // The first eight characters of the buffer are "selector", which gives the literal's selector
  // and not the longer one's.
  EXPECT_EQ(sel(std::string_view(name).substr(0, 8)), sel("selector"));
  EXPECT_NE(sel("selector"), two);
}

// Unlike a send to nil, a send of a selector that a live object lacks throws.
TEST_F(RuntimeTest, UnknownSelectorFailsLoudly) {
  Class* c = defineCounter();
  proc.run([&] {
    Id obj = send<Id()>(send<Id()>(c, sels::alloc()), sels::init());
    EXPECT_THROW(send<void()>(obj, sel("noSuchMethod")), UnrecognizedSelector);
  });
}

// Each hook stores what it replaced in its slot, so the hook added last runs first and reaches the
// one before it. With 1: second adds 2 to make 3, first multiplies by 10 to make 30, and the
// original add: adds 1, giving 31.
TEST_F(RuntimeTest, ChainedReplacementsEachReachTheOneBefore) {
  Class* c = defineCounter();
  std::vector<std::string> calls;
  Slot<int64_t(int64_t)> first, second;
  proc.run([&] {
    // Both replacements are installed as the plug-in's.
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

// A send must have the method's exact type. An int32_t argument or a void return is refused, and
// so is a hook that declares another type.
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

// A method's named arguments are one per ':' of its selector, however its C++ type reads: a
// declaration that moves the first element of a nil-terminated list into the list (as
// `otherButtonTitles:(id)first, ...` once was), or that drops or adds an argument, is refused
// when the method is defined, so no send or replacement can be made to match it.
struct ShapeCase {
  // Names the test instance, through the name generator below.
  const char* name;
  // Defines one method on the class it is given; a refused shape throws from here.
  void (*define)(Class*);
  const char* refusal;  // part of the error; null when the shape is the selector's
};

// Two named arguments for two colons, then the list: accepted.
void defineAlertLike(Class* c) {
  defineVariadicMethod<Id(Id, Id, ...)>(c, "initWithTitle:otherButtonTitles:",
                                        [](Id self, Sel, Id, Id, ios::VarArgs) { return self; });
}
// One named argument for two colons, with the first title moved into the list: refused.
void defineListInsteadOfFirst(Class* c) {
  defineVariadicMethod<Id(Id, ...)>(
      c, "initWithTitle:otherButtonTitles:", [](Id self, Sel, Id, ios::VarArgs) { return self; });
}
// One colon, one named argument, then the list: accepted.
void defineList(Class* c) {
  defineVariadicMethod<Id(Id, ...)>(
      c, "arrayWithObjects:", [](Id self, Sel, Id, ios::VarArgs) { return self; });
}
// One colon but no named argument: refused.
void defineMissingArgument(Class* c) {
  defineMethod<void()>(c, "setTag:", [](Id, Sel) {});
}
// No colon but one named argument: refused.
void defineExtraArgument(Class* c) {
  defineMethod<void(Id)>(c, "show", [](Id, Sel, Id) {});
}
// Two colons and two named arguments: accepted.
void defineTwo(Class* c) {
  defineMethod<void(Id, long)>(c, "alertView:clickedButtonAtIndex:", [](Id, Sel, Id, long) {});
}

class MethodShapeTest : public RuntimeTest, public ::testing::WithParamInterface<ShapeCase> {};

// Each case defines its method on a fresh class Shaped in the test's own World. A refused case
// must throw SignatureMismatch with the refusal text in its message; if the define does not throw,
// the test fails.
TEST_P(MethodShapeTest, ANamedArgumentPerColon) {
  const ShapeCase& c = GetParam();
  proc.run([&] {
    Class* cls = proc.runtime().defineClass("Shaped", objc_getClass("NSObject"));
    if (!c.refusal) {
      EXPECT_NO_THROW(c.define(cls));
      return;
    }
    try {
      c.define(cls);
      ADD_FAILURE() << "a method of another shape than its selector's was defined";
    } catch (const SignatureMismatch& e) {
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
  });
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Shapes, MethodShapeTest,
    ::testing::Values(
        ShapeCase{"firstListElementNamed", &defineAlertLike, nullptr},
        ShapeCase{"firstListElementInTheList", &defineListInsteadOfFirst,
                  "-[Shaped initWithTitle:otherButtonTitles:] takes 2 named arguments"},
        ShapeCase{"listAfterOneNamed", &defineList, nullptr},
        ShapeCase{"missingArgument", &defineMissingArgument,
                  "takes 1 named argument (one per ':'), declared as void () with 0 named"},
        ShapeCase{"extraArgument", &defineExtraArgument, "takes 0 named arguments"},
        ShapeCase{"two", &defineTwo, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A send of another shape than the method's is refused, and the error says the method's shape.
TEST_F(RuntimeTest, AVariadicSendOfAnotherShapeIsRefusedNamingTheShape) {
  proc.run([&] {
    Class* cls = proc.runtime().defineClass("Alerting", objc_getClass("NSObject"));
    defineAlertLike(cls);
    Id obj = send<Id()>(send<Id()>(cls, sels::alloc()), sels::init());
    Id title = makeString("t");
    // A send declared as the method is, with two titles and then a nullptr ending the list,
    // reaches the method and answers self.
    EXPECT_EQ(ios::msgSend<Id(Id, Id, ...)>(obj, sel("initWithTitle:otherButtonTitles:"), title,
                                            title, nullptr),
              obj);
    try {
      // The same values sent as one named argument and a list are refused, and the message spells
      // out the method's shape.
      ios::msgSend<Id(Id, ...)>(obj, sel("initWithTitle:otherButtonTitles:"), title, title,
                                nullptr);
      ADD_FAILURE() << "a send with the first list element in the list was taken";
    } catch (const SignatureMismatch& e) {
      EXPECT_NE(std::string(e.what()).find("(2 named arguments, then a nil-terminated list)"),
                std::string::npos)
          << e.what();
    }
  });
}

// objc_getClass answers nullptr here, so the hook is not installed, and nothing is thrown. The
// slot stays empty, and calling it answers false.
TEST_F(RuntimeTest, ReplacingOnAMissingClassLeavesAnEmptySlotThatDoesNothing) {
  Slot<bool()> slot;
  proc.run([&] {
    hookMessage<bool()>(
        objc_getClass("Absent"), sel("isThere"), [&](Id s, Sel c) { return !slot(s, c); }, slot);
  });
  EXPECT_EQ(slot.imp(), nullptr);
  EXPECT_FALSE(proc.run([&] { return slot(nullptr, sel("isThere")); }));
}

// class_addMethod answers true for a new selector, false for add:, which the class already has,
// and false for a null class. All three calls run in the plug-in's context, so each leaves a
// record: the first holds the types and the plug-in's name, and the third a null class.
TEST_F(RuntimeTest, AddedMethodKeepsItsEncodingAndDoesNotReplace) {
  Class* c = defineCounter();
  proc.run([&] {
    ContextScope inPlugin(&proc, &plugin);
    EXPECT_TRUE(
        class_addMethod(c, sel("tapTimerFired:"), makeImp<void(Id)>([](Id, Sel, Id) {}), "v@:@"));
    EXPECT_FALSE(class_addMethod(
        c, sel("add:"), makeImp<int64_t(int64_t)>([](Id, Sel, int64_t) { return int64_t(0); }),
        "q@:q"));
    EXPECT_FALSE(class_addMethod(nullptr, sel("x"), makeImp<void()>([](Id, Sel) {}), "v@:"));
  });
  // The added method sits on the class itself, with the types string it was given.
  ASSERT_NE(c->ownMethod(sel("tapTimerFired:")), nullptr);
  EXPECT_EQ(c->ownMethod(sel("tapTimerFired:"))->types, "v@:@");
  const auto& recs = world.trace().records();
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].op, "class_addMethod");
  EXPECT_EQ(recs[0].args["types"], "v@:@");
  EXPECT_EQ(recs[0].by, "plugin");
  EXPECT_EQ(recs[2].args["class"], nullptr);
}

// An added method's types are a method's: return type, receiver, selector, then one argument per
// ':' of the selector. Offsets, qualifiers, class names and structures are read as one type each.
TEST_F(RuntimeTest, AddedMethodTypesMustDescribeTheSelectorsArguments) {
  struct Case {
    const char* selector;
    const char* types;
    bool taken;
  };
  // Each types string needs a return type, @ for the receiver, : for the selector and one type per
  // colon. "v:" lacks the receiver; "v@:@@" has one argument too many for tapTimerFired: and "v@:"
  // one too few. The offsets in the CGRect case, and the quoted class name and the r qualifier in
  // observe:count:, each leave one type.
  const Case cases[] = {
      {"clearBoolean", "v@:", true},
      {"clearBoolean", "v:", false},
      {"tapTimerFired:", "v@:@", true},
      {"tapTimerFired:", "v@:@@", false},
      {"tapTimerFired:", "v@:", false},
      {"setSourceRect:", "v24@0:8{CGRect={CGPoint=dd}{CGSize=dd}}16", true},
      {"observe:count:", "v@:@\"NSHashTable\"r^{x=ii}", true},
      {"observe:count:", "v@:@\"NSHashTable\"", false},
      {"handle:", "v@?:@", false},
  };
  proc.run([&] {
    ContextScope inPlugin(&proc, &plugin);
    for (const Case& k : cases) {
      // A fresh class per case, named by the case's index, so an accepted case never leaves the
      // selector already added when the next case's call runs.
      Class* cls = proc.runtime().allocateClass(std::string("Adder") + std::to_string(&k - cases),
                                                objc_getClass("NSObject"));
      // An implementation of the selector's own shape: only the types are in question.
      const std::string name = k.selector;
      // The implementation's arity follows the colons: none gives void(), one at the end gives
      // void(Id), and any other gives void(Id, Id), as for observe:count:.
      Imp imp = name.find(':') == std::string::npos ? makeImp<void()>([](Id, Sel) {})
                : name.find(':') + 1 == name.size() ? makeImp<void(Id)>([](Id, Sel, Id) {})
                                                    : makeImp<void(Id, Id)>([](Id, Sel, Id, Id) {});
      if (k.taken)
        EXPECT_TRUE(class_addMethod(cls, sel(k.selector), imp, k.types)) << k.types;
      else
        EXPECT_THROW(class_addMethod(cls, sel(k.selector), imp, k.types), SignatureMismatch)
            << k.types;
    }
  });
}

// A class method is defined on the metaclass, which is what object_getClass of the class answers.
// Hooking it there changes what a send to the class answers, while the slot still holds the
// original, which answers false.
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
    // The ivars are added on Monitor and are found below through its subclass SubMonitor, by name.
    c->addIvar<bool>("_screenIsOff");
    c->addObjectIvar("_observers", "NSHashTable");
    Class* sub = proc.runtime().defineClass("SubMonitor", c);
    Id obj = send<Id()>(send<Id()>(sub, sels::alloc()), sels::init());
    Ivar iv = class_getInstanceVariable(object_getClass(obj), "_screenIsOff");
    ASSERT_NE(iv, nullptr);
    // A new object's flag reads false. ivarRef gives a reference, so the write below is seen by
    // the next read.
    EXPECT_FALSE(ivarRef<bool>(obj, iv));
    ivarRef<bool>(obj, iv) = true;
    EXPECT_TRUE(ivarRef<bool>(obj, iv));
    // A BOOL is a bool on arm64 ('B'): not an unsigned char ('C').
    EXPECT_STREQ(ios::ivar_getTypeEncoding(iv), "B");
    EXPECT_THROW(ivarRef<uint8_t>(obj, iv), SignatureMismatch);
    // An object declared with its class reads as an id, and as nothing else.
    Ivar observers = class_getInstanceVariable(object_getClass(obj), "_observers");
    ASSERT_NE(observers, nullptr);
    EXPECT_STREQ(ios::ivar_getTypeEncoding(observers), "@\"NSHashTable\"");
    EXPECT_EQ(ivarRef<Id>(obj, observers), nullptr);
    EXPECT_THROW(ivarRef<Class*>(obj, observers), SignatureMismatch);
    // An unknown name answers nullptr rather than throwing.
    EXPECT_EQ(class_getInstanceVariable(c, "_missing"), nullptr);
  });
}

// Queries follow the superclass chain: the SubCounter object is a kind of Counter and responds to
// add:, which only Counter defines.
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

// The first add: runs outside the plug-in's context and is not recorded, and query is not traced,
// so only the plug-in's add: of 41 is recorded. The record keeps that argument under "add" and the
// receiver's class name as "self".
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
  // Clearing leaves only what the call below records.
  world.trace().clear();
  proc.run([&] {
    Id obj = send<Id()>(send<Id()>(c, sels::alloc()), sels::init());
    send<int64_t(int64_t)>(obj, sel("add:"), 7);  // SpringBoard calls; the replacement passes on
  });
  const auto& recs = world.trace().records();
  // A device call that meets the plug-in's replacement is recorded once, and marked passedOn
  // because the replacement called the slot.
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].args["passedOn"], true);
  EXPECT_EQ(recs[0].args["add"], 7);
}

}  // namespace
