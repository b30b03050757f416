// Instance variables of a class made at run time, found by name and read only as their own type.
#include "contract_fixture.h"

namespace contract {
namespace {

using ios::id;

using IvarTest = RuntimeContractTest;

// A class with one instance variable of each kind the plug-ins keep.
ios::Class makeHolder() {
  ios::Class cls = makeClass("Holder");
  // The fourth argument is passed as in the runtime's class_addIvar, as the base-2 log of the
  // alignment: 0 for the one-byte bool and 3 for the eight-byte long, double and id. EXPECT_TRUE
  // is used rather than ASSERT_TRUE because gtest's ASSERT macros can only be used in functions
  // that return void.
  EXPECT_TRUE(ios::class_addIvar(cls, "_flag", sizeof(bool), 0, ios::typeEncoding<bool>()));
  EXPECT_TRUE(ios::class_addIvar(cls, "_count", sizeof(long), 3, ios::typeEncoding<long>()));
  EXPECT_TRUE(ios::class_addIvar(cls, "_ratio", sizeof(double), 3, ios::typeEncoding<double>()));
  EXPECT_TRUE(ios::class_addIvar(cls, "_peer", sizeof(id), 3, ios::typeEncoding<id>()));
  // Variables can be added only before registered() is called; the last test checks that a later
  // class_addIvar is refused.
  return registered(cls);
}

TEST_F(IvarTest, VariablesAreFoundByNameWithTheirEncodingAndKeepWhatIsWritten) {
  ios::Class cls = makeHolder();
  Instance obj(cls), peer(cls);

  // Each variable is looked up by its name, and the handle is then used for every read and write
  // below.
  ios::Ivar flag = ios::class_getInstanceVariable(cls, "_flag");
  ios::Ivar count = ios::class_getInstanceVariable(cls, "_count");
  ios::Ivar ratio = ios::class_getInstanceVariable(cls, "_ratio");
  ios::Ivar peerVar = ios::class_getInstanceVariable(cls, "_peer");
  ASSERT_TRUE(flag && count && ratio && peerVar);
  EXPECT_STREQ(ios::ivar_getName(count), "_count");
  // The test expects typeEncoding<long>() to give "q", the encoding of a 64-bit integer, and an
  // object to give "@".
  EXPECT_STREQ(ios::ivar_getTypeEncoding(count), "q");
  EXPECT_STREQ(ios::ivar_getTypeEncoding(peerVar), "@");
  // An unknown name gives a null handle rather than throwing.
  EXPECT_EQ(ios::class_getInstanceVariable(cls, "_missing"), nullptr);

  // A fresh object's variables are zero.
  EXPECT_EQ(ios::ivarRef<long>(obj.get(), count), 0);
  // An object variable of a fresh instance reads back as nullptr.
  EXPECT_EQ(ios::ivarRef<id>(obj.get(), peerVar), nullptr);

  // ivarRef returns a reference, so these assignments write into the object's own storage.
  ios::ivarRef<bool>(obj.get(), flag) = true;
  ios::ivarRef<long>(obj.get(), count) = -5;
  ios::ivarRef<double>(obj.get(), ratio) = 0.25;
  ios::ivarRef<id>(obj.get(), peerVar) = peer.get();

  EXPECT_TRUE(ios::ivarRef<bool>(obj.get(), flag));
  EXPECT_EQ(ios::ivarRef<long>(obj.get(), count), -5);
  // 0.25 is exact in binary, so comparing doubles with EXPECT_EQ cannot fail through rounding
  // here.
  EXPECT_EQ(ios::ivarRef<double>(obj.get(), ratio), 0.25);
  EXPECT_EQ(ios::ivarRef<id>(obj.get(), peerVar), peer.get());
  // Each object has its own.
  EXPECT_EQ(ios::ivarRef<long>(peer.get(), count), 0);
  // No two variables share storage.
  EXPECT_NE(ios::ivar_getOffset(count), ios::ivar_getOffset(ratio));
  EXPECT_NE(ios::ivar_getOffset(ratio), ios::ivar_getOffset(peerVar));
}

TEST_F(IvarTest, ASubclassInstanceHasItsSuperclassVariables) {
  ios::Class base = makeHolder();
  // The second argument of makeClass is the superclass, and the subclass adds a variable of its
  // own before it is registered.
  ios::Class derived = makeClass("HolderChild", base);
  ASSERT_TRUE(ios::class_addIvar(derived, "_extra", sizeof(int), 2, ios::typeEncoding<int>()));
  registered(derived);
  Instance obj(derived);

  ios::Ivar count = ios::class_getInstanceVariable(derived, "_count");
  ios::Ivar extra = ios::class_getInstanceVariable(derived, "_extra");
  // The lookup through the subclass finds the superclass's variable and returns the same handle,
  // so one Ivar serves objects of both classes.
  ASSERT_EQ(count, ios::class_getInstanceVariable(base, "_count"));
  // The inherited variable and the subclass's own variable are written and read back in one
  // object, so both have storage in it.
  ios::ivarRef<long>(obj.get(), count) = 11;
  ios::ivarRef<int>(obj.get(), extra) = 12;
  EXPECT_EQ(ios::ivarRef<long>(obj.get(), count), 11);
  EXPECT_EQ(ios::ivarRef<int>(obj.get(), extra), 12);
}

TEST_F(IvarTest, ReadingAsAnotherTypeIsRefused) {
  ios::Class cls = makeHolder();
  Instance obj(cls);
  ios::Ivar count = ios::class_getInstanceVariable(cls, "_count");
  ios::Ivar peerVar = ios::class_getInstanceVariable(cls, "_peer");

  // An int is refused for a long variable, even though both are integers: the requested type must
  // match the declared encoding exactly.
  EXPECT_THROW(ios::ivarRef<int>(obj.get(), count), std::logic_error);
  EXPECT_THROW(ios::ivarRef<double>(obj.get(), count), std::logic_error);
  EXPECT_THROW(ios::ivarRef<ios::Class>(obj.get(), peerVar), std::logic_error);
  // A null object throws instead of answering zero, unlike a message to nil.
  EXPECT_THROW(ios::ivarRef<long>(nullptr, count), std::logic_error);
}

// As the phone's compiler declares SpringBoard's variables: `NSHashTable* _observers` encodes
// as `@"NSHashTable"` and reads as an id; `BOOL _screenIsOff` is a bool on arm64 ('B'), so it
// does not read as an unsigned char ('C').
TEST_F(IvarTest, AnObjectDeclaredWithItsClassReadsAsAnIdAndABoolOnlyAsABool) {
  ios::Class cls = makeClass("Monitorlike");
  // The encodings are written out as strings, in the form that names the declared class of an
  // object variable.
  ASSERT_TRUE(ios::class_addIvar(cls, "_observers", sizeof(id), 3, "@\"NSHashTable\""));
  ASSERT_TRUE(ios::class_addIvar(cls, "_screenIsOff", sizeof(bool), 0, "B"));
  registered(cls);
  Instance obj(cls), peer(cls);
  ios::Ivar observers = ios::class_getInstanceVariable(cls, "_observers");
  ios::Ivar screenIsOff = ios::class_getInstanceVariable(cls, "_screenIsOff");
  ASSERT_TRUE(observers && screenIsOff);
  EXPECT_STREQ(ios::ivar_getTypeEncoding(observers), "@\"NSHashTable\"");

  ios::ivarRef<id>(obj.get(), observers) = peer.get();
  EXPECT_EQ(ios::ivarRef<id>(obj.get(), observers), peer.get());
  ios::ivarRef<bool>(obj.get(), screenIsOff) = true;
  EXPECT_TRUE(ios::ivarRef<bool>(obj.get(), screenIsOff));

  // A class-named object reads only as an id; asking for a Class ('#') is still refused.
  EXPECT_THROW(ios::ivarRef<ios::Class>(obj.get(), observers), std::logic_error);
  // uint8_t encodes as 'C', which is not 'B', so a bool variable refuses a byte reading.
  EXPECT_THROW(ios::ivarRef<uint8_t>(obj.get(), screenIsOff), std::logic_error);
}

// The rule itself, on encodings a runtime answers.
TEST(IvarReadsAs, AClassNamedObjectCountsAsAnIdAndNothingElseIsLoosened) {
  // One row for each pair: the declared encoding, the encoding of the requested type, and whether
  // the read is allowed.
  struct Case {
    const char* declared;
    const char* wanted;
    bool reads;
  };
  // Only "@" followed by a quoted, non-empty and closed name is loosened to "@". Empty quotes, an
  // unclosed quote and the block encoding "@?" are not. The loosening goes one way only: asking
  // for a class-named id does not match a plain "@".
  const Case cases[] = {
      {"@", "@", true},
      {"@\"NSArray\"", "@", true},
      {"@\"<Proto>\"", "@", true},
      {"@\"NSArray\"", "#", false},
      {"@\"\"", "@", false},
      {"@\"NSArray", "@", false},
      {"@?", "@", false},
      {"B", "C", false},
      {"C", "B", false},
      {"q", "q", true},
      {"@", "@\"NSArray\"", false},
  };
  // The declared and requested encodings are streamed into the message, so a failing row names
  // itself.
  for (const Case& c : cases)
    EXPECT_EQ(ios::ivarReadsAs(c.declared, c.wanted), c.reads) << c.declared << " as " << c.wanted;
}

TEST_F(IvarTest, AVariableOfAnotherClassIsRefused) {
  ios::Class cls = makeHolder();
  ios::Class unrelated = makeClass("Unrelated");
  // The variable has the same name, size and type as Holder's _count, so the only difference is
  // which class owns it.
  ASSERT_TRUE(ios::class_addIvar(unrelated, "_count", sizeof(long), 3, ios::typeEncoding<long>()));
  registered(unrelated);
  Instance obj(cls);

  ios::Ivar foreign = ios::class_getInstanceVariable(unrelated, "_count");
  // A handle from a class outside the object's class and superclasses is refused, even though its
  // type matches.
  EXPECT_THROW(ios::ivarRef<long>(obj.get(), foreign), std::logic_error);
}

TEST_F(IvarTest, ARegisteredClassTakesNoNewVariables) {
  ios::Class cls = makeHolder();
  // Once the class is registered, class_addIvar returns false and the name stays unknown.
  EXPECT_FALSE(ios::class_addIvar(cls, "_late", sizeof(long), 3, ios::typeEncoding<long>()));
  EXPECT_EQ(ios::class_getInstanceVariable(cls, "_late"), nullptr);
}

}  // namespace
}  // namespace contract
