// Classes made at run time, methods added with their type encodings, metaclasses and the root
// class every class stands on.
#include "contract_fixture.h"

namespace contract {
namespace {

using ios::id;
using ios::SEL;

using ClassTest = RuntimeContractTest;

// Each implementation answers a different number (42, 7, 99), so a test reads from the result
// alone which one a message reached.
long answer(id, SEL) { return 42; }
long otherAnswer(id, SEL) { return 7; }
long classAnswer(id, SEL) { return 99; }

// Lets a class be passed where an object is expected, to ask for its metaclass or to send it
// messages as an object; only the static type changes.
id asId(ios::Class cls) { return reinterpret_cast<id>(cls); }

// An allocated pair already has its name, but lookup by name answers nil until
// objc_registerClassPair; after that it answers the same pointer, and the superclass is the root
// class it was made on.
TEST_F(ClassTest, AClassIsFoundByNameOnlyOnceRegistered) {
  const std::string name = uniqueName("Made");
  ios::Class cls = ios::objc_allocateClassPair(rootClass(), name.c_str(), 0);
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(ios::objc_getClass(name.c_str()), nullptr);
  EXPECT_STREQ(ios::class_getName(cls), name.c_str());

  ios::objc_registerClassPair(cls);

  EXPECT_EQ(ios::objc_getClass(name.c_str()), cls);
  EXPECT_EQ(ios::class_getSuperclass(cls), rootClass());
}

// A name is taken as soon as a pair is allocated, not only once it is registered: a second
// allocation answers nil both before and after registering, and so does reusing the name of a
// class that already exists. The first class keeps the name.
TEST_F(ClassTest, ATakenNameAnswersNil) {
  const std::string pending = uniqueName("Pending");
  ios::Class first = ios::objc_allocateClassPair(rootClass(), pending.c_str(), 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ios::objc_allocateClassPair(rootClass(), pending.c_str(), 0), nullptr);

  ios::objc_registerClassPair(first);
  EXPECT_EQ(ios::objc_allocateClassPair(rootClass(), pending.c_str(), 0), nullptr);
  EXPECT_EQ(ios::objc_allocateClassPair(nullptr, "NSObject", 0), nullptr);
  EXPECT_EQ(ios::objc_getClass(pending.c_str()), first);
}

// class_addMethod answers NO for a selector the class already has, whether or not the class is
// registered, and the first implementation stays: the send answers 42, not 7.
TEST_F(ClassTest, AddedMethodsAnswerAndASecondAddAnswersNo) {
  ios::Class cls = makeClass("Adder");
  EXPECT_TRUE(addMethod<long()>(cls, "answer", &answer));
  EXPECT_FALSE(addMethod<long()>(cls, "answer", &otherAnswer));
  registered(cls);
  EXPECT_FALSE(addMethod<long()>(cls, "answer", &otherAnswer));

  Instance obj(cls);
  EXPECT_TRUE(ios::class_respondsToSelector(cls, sel("answer")));
  EXPECT_EQ(ios::msgSend<long()>(obj.get(), sel("answer")), 42);
}

// A method the child only inherits still counts as absent from the child, so adding it succeeds
// and overrides it: the child answers 7, while the parent still answers 42.
TEST_F(ClassTest, ASubclassMayAddAMethodItInheritsAndOverridesIt) {
  ios::Class base = makeClass("Parent");
  ASSERT_TRUE(addMethod<long()>(base, "answer", &answer));
  registered(base);
  ios::Class child = makeClass("Child", base);
  EXPECT_TRUE(addMethod<long()>(child, "answer", &otherAnswer));
  registered(child);

  Instance parentObj(base), childObj(child);
  EXPECT_EQ(ios::class_getSuperclass(child), base);
  EXPECT_EQ(ios::msgSend<long()>(childObj.get(), sel("answer")), 7);
  EXPECT_EQ(ios::msgSend<long()>(parentObj.get(), sel("answer")), 42);
}

// encode points to one instantiation of methodTypeEncoding, so each case's string is built when
// the test runs, not when the case is listed.
struct EncodingCase {
  const char* name;
  const char* (*encode)();
  const char* expected;
};

// Gives each case its name in gtest's messages in place of its raw bytes.
std::ostream& operator<<(std::ostream& out, const EncodingCase& c) { return out << c.name; }

class MethodEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

// Each string is the return type, then @ for the receiver and : for the selector, then one code
// per argument. For example, void(id, long) gives v, @, :, @, q. Both variadic forms encode only
// the fixed argument.
TEST_P(MethodEncodingTest, IsTheReturnTypeReceiverSelectorThenEachArgument) {
  EXPECT_STREQ(GetParam().encode(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, MethodEncodingTest,
    ::testing::Values(
        EncodingCase{"void", &ios::methodTypeEncoding<void()>, "v@:"},
        EncodingCase{"idLong", &ios::methodTypeEncoding<void(id, long)>, "v@:@q"},
        EncodingCase{"boolSel", &ios::methodTypeEncoding<bool(SEL)>, "B@::"},
        EncodingCase{"doubleInt", &ios::methodTypeEncoding<double(int, unsigned)>, "d@:iI"},
        EncodingCase{"classString", &ios::methodTypeEncoding<ios::Class(const char*)>, "#@:*"},
        EncodingCase{"variadic", &ios::methodTypeEncoding<id(id, ...)>, "@@:@"},
        EncodingCase{"varArgsTail", &ios::methodTypeEncoding<id(id, ios::VarArgs)>, "@@:@"}),
    [](const auto& info) { return std::string(info.param.name); });

// A class's metaclass is a different object with the same name and the metaclass flag set. For a
// class made directly on the root, the metaclass's superclass is the root's metaclass, and that
// one's superclass is the root class.
TEST_F(ClassTest, AClassIsAnInstanceOfItsMetaclass) {
  ios::Class cls = registered(makeClass("Meta"));
  ios::Class meta = ios::object_getClass(asId(cls));

  ASSERT_NE(meta, nullptr);
  EXPECT_NE(meta, cls);
  EXPECT_TRUE(ios::class_isMetaClass(meta));
  EXPECT_FALSE(ios::class_isMetaClass(cls));
  EXPECT_STREQ(ios::class_getName(meta), ios::class_getName(cls));
  // Metaclasses follow their classes up to the root, whose metaclass stands on the root itself.
  ios::Class rootMeta = ios::object_getClass(asId(rootClass()));
  EXPECT_EQ(ios::class_getSuperclass(meta), rootMeta);
  EXPECT_EQ(ios::class_getSuperclass(rootMeta), rootClass());
}

// The method is added to the metaclass before the class is registered, and a message to the class
// finds it (99). Sent to an instance, the same selector is not found and the send throws
// std::logic_error.
TEST_F(ClassTest, AClassMethodAddedOnTheMetaclassIsSentToTheClass) {
  ios::Class cls = makeClass("Maker");
  ios::Class meta = ios::object_getClass(asId(cls));
  ASSERT_TRUE(addMethod<long()>(meta, "answer", &classAnswer));
  registered(cls);

  EXPECT_EQ(ios::msgSend<long()>(cls, sel("answer")), 99);
  EXPECT_TRUE(ios::class_respondsToSelector(meta, sel("answer")));
  // A class method is not an instance method.
  EXPECT_FALSE(ios::class_respondsToSelector(cls, sel("answer")));
  Instance obj(cls);
  EXPECT_THROW(ios::msgSend<long()>(obj.get(), sel("answer")), std::logic_error);
}

// alloc and init come from the root class. isKindOfClass: walks up the superclass chain only:
// derived is a kind of base and of the root, but base is not a kind of derived;
// respondsToSelector: finds the inherited init.
TEST_F(ClassTest, TheRootClassMakesAndAnswersForItsInstances) {
  ios::Class base = registered(makeClass("Kind"));
  ios::Class derived = registered(makeClass("KindChild", base));
  Instance obj(derived);

  EXPECT_EQ(ios::object_getClass(obj.get()), derived);
  EXPECT_EQ(ios::msgSend<ios::Class()>(obj.get(), sel("class")), derived);
  EXPECT_TRUE(ios::msgSend<bool(ios::Class)>(obj.get(), sel("isKindOfClass:"), base));
  EXPECT_TRUE(ios::msgSend<bool(ios::Class)>(obj.get(), sel("isKindOfClass:"), rootClass()));
  Instance baseObj(base);
  EXPECT_FALSE(ios::msgSend<bool(ios::Class)>(baseObj.get(), sel("isKindOfClass:"), derived));
  EXPECT_TRUE(ios::msgSend<bool(SEL)>(obj.get(), sel("respondsToSelector:"), sel("init")));
  EXPECT_FALSE(ios::msgSend<bool(SEL)>(obj.get(), sel("respondsToSelector:"), sel("absent")));
}

// derived adds nothing of its own, so answer reaches it only through its metaclass's superclass,
// base's metaclass.
TEST_F(ClassTest, AClassAnswersTheRootClassMessagesAsAnObject) {
  ios::Class base = makeClass("ClassSide");
  ASSERT_TRUE(addMethod<long()>(ios::object_getClass(asId(base)), "answer", &classAnswer));
  registered(base);
  ios::Class derived = registered(makeClass("ClassSideChild", base));

  EXPECT_EQ(ios::msgSend<ios::Class()>(derived, sel("class")), derived);
  EXPECT_TRUE(ios::msgSend<bool(SEL)>(derived, sel("respondsToSelector:"), sel("answer")));
  EXPECT_FALSE(ios::msgSend<bool(SEL)>(derived, sel("respondsToSelector:"), sel("absent")));
  // The root metaclass stands on the root class: a class answers the root's instance methods.
  EXPECT_TRUE(ios::msgSend<bool(SEL)>(derived, sel("respondsToSelector:"), sel("init")));
  EXPECT_TRUE(ios::class_respondsToSelector(ios::object_getClass(asId(derived)), sel("init")));
  // init sent to a class runs the root's instance method and answers the class itself.
  EXPECT_EQ(ios::msgSend<id()>(derived, sel("init")), asId(derived));
  // A class is a kind of its metaclasses, and of the root class that the root metaclass stands on.
  EXPECT_TRUE(ios::msgSend<bool(ios::Class)>(derived, sel("isKindOfClass:"),
                                             ios::object_getClass(asId(base))));
  EXPECT_TRUE(ios::msgSend<bool(ios::Class)>(derived, sel("isKindOfClass:"), rootClass()));
  EXPECT_FALSE(ios::msgSend<bool(ios::Class)>(derived, sel("isKindOfClass:"), base));
  // A class lives as long as the program: releasing it more often than it was retained frees
  // nothing.
  EXPECT_EQ(ios::msgSend<id()>(derived, sel("retain")), asId(derived));
  ios::msgSend<void()>(derived, sel("release"));
  ios::msgSend<void()>(derived, sel("release"));
  EXPECT_EQ(ios::msgSend<ios::Class()>(derived, sel("class")), derived);
  // The class is still registered under its name after the extra release.
  EXPECT_EQ(ios::objc_getClass(ios::class_getName(derived)), derived);
}

}  // namespace
}  // namespace contract
