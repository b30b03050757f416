// Typed messaging: a message to nil answers zero, a send of the wrong shape or to a receiver
// that lacks the method fails by name, and a variadic send hands the method its nil-ended tail.
#include "contract_fixture.h"

namespace contract {
namespace {

using ios::id;
using ios::SEL;

using MessageTest = RuntimeContractTest;

// msgSend takes the method's whole signature as a template argument, and that signature is what
// later tests compare against the method's own.
TEST_F(MessageTest, AMessageToNilAnswersZero) {
  const id nothing = nullptr;
  // Each return type answers its own zero: nullptr, false, 0 and 0.0.
  EXPECT_EQ(ios::msgSend<id()>(nothing, sel("anything")), nullptr);
  EXPECT_FALSE(ios::msgSend<bool(long)>(nothing, sel("anything:"), 3));
  EXPECT_EQ(ios::msgSend<long()>(nothing, sel("anything")), 0);
  EXPECT_EQ(ios::msgSend<double(double)>(nothing, sel("anything:"), 2.5), 0.0);
  // The variadic send to nil still carries its nullptr terminator. Leaving it out throws even for
  // nil, as a later test checks.
  EXPECT_EQ(ios::msgSend<id(id, ...)>(nothing, sel("anything:"), nothing, nullptr), nullptr);
}

// The cast truncates toward zero: 10 * 2.5 = 25.0 gives 25.
long scale(id, SEL, long x, double factor) { return static_cast<long>(x * factor); }

ios::Class makeScaler() {
  ios::Class cls = makeClass("Scaler");
  // addMethod records the signature together with the implementation. "scale:by:" has one colon
  // for each of the two arguments.
  EXPECT_TRUE(addMethod<long(long, double)>(cls, "scale:by:", &scale));
  return registered(cls);
}

TEST_F(MessageTest, ASendOfTheMethodsSignatureReachesIt) {
  Instance obj(makeScaler());
  // This is the exact signature of scale, so the call reaches it: 10 * 2.5 gives 25.
  EXPECT_EQ(ios::msgSend<long(long, double)>(obj.get(), sel("scale:by:"), 10, 2.5), 25);
}

using WrongSend = void (*)(id obj);

// The name is printed for the case and also becomes the test-instance suffix.
struct WrongSendCase {
  const char* name;
  WrongSend send;
};

// gtest uses this operator<< to print the parameter, so output shows the case's name.
std::ostream& operator<<(std::ostream& out, const WrongSendCase& c) { return out << c.name; }

class SignatureMismatchTest : public RuntimeContractTest,
                              public ::testing::WithParamInterface<WrongSendCase> {};

// The test uses try/catch rather than EXPECT_THROW so that the message can be checked for the
// selector's name.
TEST_P(SignatureMismatchTest, IsRefusedNamingTheMethod) {
  ios::Class cls = makeScaler();
  Instance obj(cls);
  try {
    // Each case's lambda makes one send whose signature differs from long(long, double).
    GetParam().send(obj.get());
    FAIL() << "a send of another signature reached the method";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("scale:by:"), std::string::npos) << e.what();
  }
}

// The five cases change, in turn, the return type, one argument type or the argument count, or
// make the send variadic. The last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Sends, SignatureMismatchTest,
    ::testing::Values(
        WrongSendCase{"returnType",
                      [](id o) { ios::msgSend<int(long, double)>(o, sel("scale:by:"), 1, 1.0); }},
        WrongSendCase{"argumentType",
                      [](id o) { ios::msgSend<long(long, float)>(o, sel("scale:by:"), 1, 1.0f); }},
        WrongSendCase{"tooFewArguments",
                      [](id o) { ios::msgSend<long(long)>(o, sel("scale:by:"), 1); }},
        WrongSendCase{
            "tooManyArguments",
            [](id o) { ios::msgSend<long(long, double, id)>(o, sel("scale:by:"), 1, 1.0, o); }},
        WrongSendCase{
            "variadic",
            [](id o) { ios::msgSend<long(long, ...)>(o, sel("scale:by:"), 1, nullptr); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageTest, AnUnknownSelectorIsRefusedNamingClassAndSelector) {
  ios::Class cls = makeScaler();
  Instance obj(cls);
  // The class name is taken from the runtime, so the expected text matches what the error message
  // prints.
  const std::string name = ios::class_getName(cls);
  try {
    ios::msgSend<void()>(obj.get(), sel("vanish"));
    FAIL() << "an unknown selector was sent";
  } catch (const std::logic_error& e) {
    // A send to an instance is reported in the -[Class selector] form. A send to the class object
    // itself, below, is reported as +[Class selector].
    EXPECT_NE(std::string(e.what()).find("-[" + name + " vanish]"), std::string::npos) << e.what();
  }
  try {
    ios::msgSend<void()>(cls, sel("vanish"));
    FAIL() << "an unknown class selector was sent";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("+[" + name + " vanish]"), std::string::npos) << e.what();
  }
}

long unregistered(id, SEL) { return 1; }

TEST_F(MessageTest, AnImplementationOfUnknownSignatureIsNeverCalled) {
  ios::Class cls = makeClass("Unchecked");
  // Cast as a plug-in might, without imp(): nothing records the function's signature.
  ios::IMP raw = reinterpret_cast<ios::IMP>(reinterpret_cast<void (*)()>(&unregistered));
  ASSERT_TRUE(ios::class_addMethod(cls, sel("unchecked"), raw, "q@:"));
  registered(cls);
  Instance obj(cls);

  EXPECT_THROW(ios::msgSend<long()>(obj.get(), sel("unchecked")), std::logic_error);
}

// rest holds only the objects after first and before the nil terminator. For the send a, b, c,
// nil: first is a and rest is b, c, so count is 2 and c is returned. For a, nil: count is 0 and
// first, a, is returned.
id joined(id, SEL, id first, ios::VarArgs rest) {
  RuntimeContractTest::calls().push_back("joined " + std::to_string(rest.count));
  return rest.count ? rest.items[rest.count - 1] : first;
}

ios::Class makeJoiner() {
  ios::Class cls = makeClass("Joiner");
  EXPECT_TRUE(addMethod<id(id, ...)>(cls, "join:", &joined));
  return registered(cls);
}

TEST_F(MessageTest, AVariadicSendHandsTheMethodTheObjectsBeforeNil) {
  ios::Class cls = makeJoiner();
  Instance obj(cls), a(cls), b(cls), c(cls);

  EXPECT_EQ(ios::msgSend<id(id, ...)>(obj.get(), sel("join:"), a.get(), b.get(), c.get(), nullptr),
            c.get());
  EXPECT_EQ(ios::msgSend<id(id, ...)>(obj.get(), sel("join:"), a.get(), nullptr), a.get());
  // The log of calls() shows that the method ran once for each send, with the counts traced in
  // joined.
  EXPECT_EQ(calls(), (std::vector<std::string>{"joined 2", "joined 0"}));
}

TEST_F(MessageTest, AVariadicSendWithoutTheNilTerminatorIsRefused) {
  ios::Class cls = makeJoiner();
  Instance obj(cls), a(cls), b(cls);
  const id nothing = nullptr;

  // A list that does not end in nullptr is refused before anything is sent.
  EXPECT_THROW(ios::msgSend<id(id, ...)>(obj.get(), sel("join:"), a.get(), b.get()),
               std::logic_error);
  // Even a message to nil: the list is wrong whoever receives it.
  EXPECT_THROW(ios::msgSend<id(id, ...)>(nothing, sel("join:"), a.get(), b.get()),
               std::logic_error);
  // Nothing was logged, so neither refused send reached joined.
  EXPECT_TRUE(calls().empty());
}

TEST_F(MessageTest, AVariadicMethodIsNotReachedByAFixedSend) {
  ios::Class cls = makeJoiner();
  Instance obj(cls), a(cls);
  // A fixed id(id) send does not match the method's id(id, ...) signature, and the method is not
  // run.
  EXPECT_THROW(ios::msgSend<id(id)>(obj.get(), sel("join:"), a.get()), std::logic_error);
  EXPECT_TRUE(calls().empty());
}

}  // namespace
}  // namespace contract
