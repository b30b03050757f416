/*
 * Tests the property-list layer in host/plist.h: the XML and binary writers, the reader
 * parsePlist, the Foundation-style readings (boolValue, intValue, floatValue, doubleValue,
 * stringFloatValue), and PValue's kind queries and equality. Round-trip tests feed everyKind
 * through both writers and back through parsePlist, so a writer fault and a reader fault show up
 * in the same cases. Hand-built inputs come from xmlDocument, which wraps a body in the XML
 * envelope, and assembleBinary, which lays out raw objects with an offset table and trailer so a
 * test can state exactly which object references which. Malformed, hostile and randomly mutated
 * files check that the reader refuses what it cannot represent and that whatever it accepts can be
 * written and read again.
 */
#include "host/plist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace host {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The 32-bit limits are the saturated results the integer reading must give for reals, and for
// strings, that fall outside int32_t.
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

// The body must be exactly one plist element, which becomes the document's root.
std::string xmlDocument(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">" +
         body + "</plist>\n";
}

// Reserving first matters for the large repeats below, such as 200000 copies of "<array>".
std::string repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// A four-byte big-endian object reference, for assembleBinary.
std::string ref(uint32_t index) {
  // Most significant byte first, so ref(1) is three zero bytes followed by 0x01; each cast keeps
  // only the low eight bits of its shifted value.
  return {static_cast<char>(index >> 24), static_cast<char>(index >> 16),
          static_cast<char>(index >> 8), static_cast<char>(index)};
}

// A binary property list made of the given raw objects (object 0 is the root), with four-byte
// offsets and references: lets a test say exactly which objects point where.
std::string assembleBinary(const std::vector<std::string>& objects) {
  // Offsets are measured from the start of the file, header included, so the first object always
  // sits at offset 8.
  std::string out = "bplist00";
  std::vector<uint32_t> offsets;
  for (const std::string& object : objects) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    out += object;
  }
  // The offset table begins right after the last object, and its position is recorded in the
  // trailer so the reader can find it.
  const uint64_t tableOffset = out.size();
  for (uint32_t offset : offsets) out += ref(offset);
  // The trailer is 32 bytes: six zero bytes, the two size bytes, then three big-endian eight-byte
  // fields for the object count, the root index (always 0 here) and the table offset.
  std::string trailer(6, '\0');
  trailer += '\x04';  // offset size
  trailer += '\x04';  // reference size
  // For two objects of 5 and 3 bytes the offsets are 8 and 13, the table starts at 16, and the
  // fields read 2, 0 and 16.
  for (uint64_t field : {uint64_t{objects.size()}, uint64_t{0}, tableOffset}) {
    for (int shift = 56; shift >= 0; shift -= 8) trailer += static_cast<char>(field >> shift);
  }
  return out + trailer;
}

// Follows only the first element at each level: a non-array counts 0 and an empty array 1, so a
// chain of 100 arrays ending in an empty one gives 100.
size_t nestingOf(const PValue& v) {
  if (const PArray* a = v.array()) return a->empty() ? 1 : 1 + nestingOf(a->front());
  return 0;
}

// Every kind a settings file can hold, including the edges of each.
PValue everyKind() {
  // The dictionary's keys name the case each value covers, which keeps a failing comparison
  // readable.
  return PDict{
      {"bool.true", true},
      {"bool.false", false},
      {"int.zero", 0},
      {"int.negative", -42},
      {"int.large", int64_t{1} << 40},
      {"int.max", std::numeric_limits<int64_t>::max()},
      {"int.min", std::numeric_limits<int64_t>::min()},
      {"real", 40.5},
      {"real.negative", -0.125},
      {"float", PFloat{8.4f}},
      {"string", "Réglages ✓ <&> \"quoted\""},
      {"string.empty", ""},
      {"data", PData{{0x00, 0x01, 0x7f, 0x80, 0xff}}},
      {"data.empty", PData{}},
      {"date", PDate{86400 * 365.0}},
      {"date.before2001", PDate{-3600}},
      {"array", PArray{1, "two", 3.5, PArray{true}, PDict{{"k", "v"}}}},
      {"array.empty", PArray{}},
      {"dict", PDict{{"inner", PDict{{"deeper", int64_t{7}}}}, {"list", PArray{false}}}},
      {"dict.empty", PDict{}},
  };
}

// ---------------------------------------------------------------------------------------------
// Round trips

struct Format {
  // Used only to name the test instances and the traces.
  const char* name;
  // The writer under test; both toXmlPlist and toBinaryPlist fit this signature.
  std::string (*write)(const PValue&);
  // The prefix every file from this writer must start with.
  const char* magic;
};

// The case's name stands for it in test names: the default would print its bytes, addresses
// that change from build to build.
void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

class PlistRoundTrip : public ::testing::TestWithParam<Format> {};

TEST_P(PlistRoundTrip, KeepsEveryKindAndWritesFloatsAsReals) {
  const std::string bytes = GetParam().write(everyKind());
  // rfind with start position 0 can only match at the beginning, so this is a prefix check.
  ASSERT_EQ(bytes.rfind(GetParam().magic, 0), 0u) << bytes.substr(0, 40);

  const auto parsed = parsePlist(bytes);
  ASSERT_TRUE(parsed.has_value());
  const PDict* dict = parsed->dict();
  ASSERT_NE(dict, nullptr);

  // A 32-bit float comes back as the real its value widens to; everything else unchanged.
  PDict expected = *everyKind().dict();
  // The expectation is 8.4f widened to double, which is not the same number as the double literal
  // 8.4.
  expected.at("float") = static_cast<double>(8.4f);
  EXPECT_EQ(*dict, expected);
  // Equality also compares kind, as the equality test below shows, but this states directly that
  // the float came back as a double.
  EXPECT_TRUE(std::holds_alternative<double>(dict->at("float").storage()));
}

TEST_P(PlistRoundTrip, ReadsBackAFractionalDateToTheSecond) {
  // XML dates carry whole seconds (as Foundation writes them); binary ones carry more.
  const auto parsed = parsePlist(GetParam().write(PArray{PDate{100.5}}));
  ASSERT_TRUE(parsed.has_value());
  const auto& date = std::get<PDate>(parsed->array()->at(0).storage());
  // The tolerance accepts a whole second from the XML form (100 or 101) as well as the exact 100.5
  // from the binary form.
  EXPECT_NEAR(date.secondsSince2001, 100.5, 0.5);
}

TEST_P(PlistRoundTrip, OutputIsIndependentOfHowTheValueWasBuilt) {
  PDict forward;
  PDict backward;
  // The two dictionaries get the same keys in opposite insertion orders; any difference in the
  // bytes would mean the writer's output depends on insertion order.
  for (int i = 0; i < 30; ++i) forward.emplace("key" + std::to_string(i), i);
  for (int i = 29; i >= 0; --i) backward.emplace("key" + std::to_string(i), i);
  EXPECT_EQ(GetParam().write(forward), GetParam().write(backward));
}

// The lambda names each instance by its Format, giving test names such as
// KeepsEveryKindAndWritesFloatsAsReals/xml.
INSTANTIATE_TEST_SUITE_P(Formats, PlistRoundTrip,
                         ::testing::Values(Format{"xml", &toXmlPlist, "<?xml"},
                                           Format{"binary", &toBinaryPlist, "bplist00"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlistWrite, ReplacesMalformedUtf8SoTheFileReadsBack) {
  // A lone \xff byte and a \xe9 byte followed by a space are not valid UTF-8; each bad byte must
  // come back as U+FFFD, in keys as well as in values.
  const PValue value = PDict{{"bad\xff", "caf\xe9 ok"}};
  const PValue expected = PDict{{"bad\uFFFD", "caf\uFFFD ok"}};
  for (auto write : {&toXmlPlist, &toBinaryPlist}) {
    const auto parsed = parsePlist(write(value));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, expected);
  }
}

TEST(PlistXml, WritesKeysInSortedOrder) {
  const std::string xml = toXmlPlist(PDict{{"zeta", 1}, {"alpha", 2}, {"mid", 3}});
  const size_t alpha = xml.find("<key>alpha</key>");
  const size_t mid = xml.find("<key>mid</key>");
  const size_t zeta = xml.find("<key>zeta</key>");
  ASSERT_NE(zeta, std::string::npos);
  EXPECT_LT(alpha, mid);
  EXPECT_LT(mid, zeta);
}

// ---------------------------------------------------------------------------------------------
// Reading

TEST(PlistParse, RootNeedNotBeADictionary) {
  // The dict() accessor must return null for each of these roots, yet parsing must still succeed.
  struct Case {
    std::string bytes;
    PValue expected;
  };
  const std::vector<Case> cases = {
      {xmlDocument("<array><integer>1</integer><string>a</string></array>"), PArray{1, "a"}},
      {xmlDocument("<string>alone</string>"), "alone"},
      {toBinaryPlist(PArray{true, 2.5}), PArray{true, 2.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto parsed = parsePlist(c.bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.expected);
    EXPECT_EQ(parsed->dict(), nullptr);
  }
}

TEST(PlistParse, IntegersReadAsSigned64BitAndClampAboveIt) {
  struct Case {
    std::string bytes;
    int64_t expected;
  };
  // Values past the signed 64-bit range clamp to max: 2^63 and 2^64 - 1 both read as
  // 9223372036854775807.
  const int64_t max = std::numeric_limits<int64_t>::max();
  const int64_t min = std::numeric_limits<int64_t>::min();
  // Eight 0xff bytes are -1 when read as signed; as the low half of a sixteen-byte integer after
  // eight zero bytes they are the unsigned 2^64 - 1, which clamps.
  const std::string ones(8, '\xff');
  const std::string zeros(8, '\0');
  const std::vector<Case> cases = {
      {xmlDocument("<integer>-1</integer>"), -1},
      {xmlDocument("<integer>9223372036854775807</integer>"), max},
      {xmlDocument("<integer>-9223372036854775808</integer>"), min},
      {xmlDocument("<integer>9223372036854775808</integer>"), max},
      {xmlDocument("<integer>18446744073709551615</integer>"), max},
      {assembleBinary({"\x13" + ones}), -1},           // eight bytes: signed
      {assembleBinary({"\x14" + zeros + ones}), max},  // sixteen bytes: unsigned 2^64 - 1
      // Keyed archives' object references read as their index.
      {assembleBinary({std::string("\x80\x05", 2)}), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto parsed = parsePlist(c.bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, PValue(c.expected));
  }
}

TEST(PlistParse, SharedBinaryObjectsBecomeIndependentCopies) {
  // Root array names the same string twice and a dictionary whose key and value are shared too.
  const auto parsed = parsePlist(assembleBinary({
      "\xA3" + ref(1) + ref(1) + ref(2),
      "\x51x",
      "\xD1" + ref(1) + ref(1),
  }));
  ASSERT_TRUE(parsed.has_value());
  // Each reference yields its own copy, so the string object stands in for the first two elements
  // and for both the key and the value of the dictionary.
  EXPECT_EQ(*parsed, PValue(PArray{"x", "x", PDict{{"x", "x"}}}));
}

TEST(PlistParse, KeepsMarkupInsideCdataAsText) {
  const auto parsed =
      parsePlist(xmlDocument("<string><![CDATA[<b>bold</b> & <i>more</i>]]></string>"));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, PValue("<b>bold</b> & <i>more</i>"));
}

// One hundred levels must pass, while three hundred XML levels are refused below, so the depth
// limit lies between the two.
TEST(PlistParse, AcceptsReasonableNesting) {
  for (const std::string& bytes :
       {xmlDocument(repeat("<array>", 100) + repeat("</array>", 100)), assembleBinary([] {
          std::vector<std::string> chain;
          // Object i is a one-element array naming object i + 1, and the last object, index 99, is
          // an empty array: 100 arrays in all.
          for (uint32_t i = 1; i < 100; ++i) chain.push_back("\xA1" + ref(i));
          chain.push_back("\xA0");
          return chain;
        }())}) {
    const auto parsed = parsePlist(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(nestingOf(*parsed), 100u);
  }
}

// Large values in a file well under the size limit: a string or data object of 64 KiB and more
// needs a longer count than a short one (four bytes from 65,536 on) in a binary file.
TEST(PlistParse, ReadsLargeStringsAndDataInEitherForm) {
  // The first three sizes straddle the step from 65,535 to 65,536 bytes; 3 MiB checks a much
  // larger value that still fits under the limit.
  for (const size_t size : {size_t{65534}, size_t{65535}, size_t{65536}, size_t{3} << 20}) {
    const PValue value = PDict{{"text", std::string(size, 'x')},
                               {"data", PData{std::vector<uint8_t>(size, 7)}},
                               {"text.wide", repeat("\xc3\xa9", size / 2)},
                               {"small", 1}};
    for (const auto& [form, bytes] :
         {std::pair{"xml", toXmlPlist(value)}, std::pair{"binary", toBinaryPlist(value)}}) {
      SCOPED_TRACE(std::string(form) + " " + std::to_string(size));
      // Keeps the test honest: a file over the limit would be refused for its size, not for a
      // reading fault.
      ASSERT_LE(bytes.size(), kMaxPlistBytes);
      const auto parsed = parsePlist(bytes);
      ASSERT_TRUE(parsed.has_value());
      EXPECT_EQ(*parsed, value);
    }
  }
}

TEST(PlistParse, RefusesMalformedInput) {
  const std::string validXml = toXmlPlist(everyKind());
  const std::string validBinary = toBinaryPlist(everyKind());
  // Each array references the next by index, as in AcceptsReasonableNesting, but a thousand times
  // deeper.
  std::vector<std::string> deepChain;  // 100 000 arrays each holding the next
  for (uint32_t i = 1; i < 100000; ++i) deepChain.push_back("\xA1" + ref(i));
  deepChain.push_back("\xA0");
  // Since shared objects are read as independent copies, a reader that expanded this file would
  // have to build every node, so it has to refuse it instead.
  std::vector<std::string> doubling;  // 40 arrays each naming the next twice: 2^40 nodes
  for (uint32_t i = 1; i < 40; ++i) doubling.push_back("\xA2" + ref(i) + ref(i));
  doubling.push_back("\xA0");

  struct Case {
    const char* name;
    std::string bytes;
  };
  // The cycle case is a root array that contains itself; the past-the-end case references object 7
  // when only object 0 exists.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"text", "hello, world"},
      {"whitespace", "   \n"},
      {"non-UTF-8 bytes", "\xff\xfe\xfd\x80\x81\xc3\x28"},
      {"NUL bytes", std::string(64, '\0')},
      {"truncated XML", validXml.substr(0, validXml.size() / 2)},
      {"XML without its last tag", validXml.substr(0, validXml.rfind("</plist>"))},
      {"mismatched XML tags", xmlDocument("<array><integer>1</integer></dict>")},
      {"unknown XML element", xmlDocument("<array><widget/></array>")},
      {"truncated binary", validBinary.substr(0, validBinary.size() / 2)},
      {"binary without its last byte", validBinary.substr(0, validBinary.size() - 1)},
      {"binary magic alone", "bplist00"},
      {"binary magic and junk", "bplist00" + repeat("\x7f\x13junk", 20)},
      {"binary with a cycle", assembleBinary({"\xA1" + ref(0)})},
      {"binary reference past the end", assembleBinary({"\xA1" + ref(7)})},
      {"XML text that is not UTF-8", xmlDocument("<string>caf\xe9</string>")},
      {"XML key that is not UTF-8", xmlDocument("<dict><key>\xff</key><true/></dict>")},
      {"binary text that is not UTF-8", assembleBinary({"\x52\xC3\x28"})},
      {"binary key holding a NUL", assembleBinary({"\xD1" + ref(1) + ref(2),
                                                   "\x53"
                                                   "a\0b",
                                                   "\x09"})},
      {"binary string longer than the file", assembleBinary({"\x5F\x10\xFF"
                                                             "abc"})},
      // Nesting or expansion that would exhaust the stack or the memory if handed on.
      {"XML nested too deep", xmlDocument(repeat("<array>", 300) + repeat("</array>", 300))},
      {"XML deep and unterminated", xmlDocument(repeat("<array>", 200000))},
      {"binary nested too deep", assembleBinary(deepChain)},
      {"binary that expands exponentially", assembleBinary(doubling)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must give no value at all; SCOPED_TRACE names the case that failed.
    EXPECT_FALSE(parsePlist(c.bytes).has_value());
  }
}

// Mutations of valid files must never crash (the sanitizer builds catch memory faults), and
// whatever is accepted must be a value we can write out and read again.
TEST(PlistParse, SurvivesMutatedFiles) {
  // A fixed seed makes a failure reproducible from the printed round number.
  std::mt19937 rng(20240607);  // fixed: the same mutations on every run
  // below(n) returns a number in [0, n); the n == 0 guard avoids taking a modulo by zero when an
  // edit has left the file empty.
  auto below = [&](size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng() % n); };
  int accepted = 0;
  int refused = 0;
  for (const std::string& original : {toBinaryPlist(everyKind()), toXmlPlist(everyKind())}) {
    for (int round = 0; round < 2000; ++round) {
      std::string bytes = original;
      // Each round applies between one and four edits to a fresh copy of the original file.
      const int edits = 1 + static_cast<int>(below(4));
      for (int e = 0; e < edits; ++e) {
        const size_t at = below(bytes.size());
        switch (below(5)) {
          case 0:  // flip a bit
            // 1 << below(8) picks a single bit of the byte, so exactly one bit changes.
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << below(8)));
            break;
          case 1:  // a random byte
            bytes[at] = static_cast<char>(rng());
            break;
          case 2:  // insert a byte
            bytes.insert(at, 1, static_cast<char>(rng()));
            break;
          case 3:  // drop a run
            // Removes between 1 and 16 bytes; erase stops at the end of the string if fewer
            // remain.
            bytes.erase(at, 1 + below(16));
            break;
          default:  // cut the file short
            bytes.resize(at);
            break;
        }
      }
      const auto parsed = parsePlist(bytes);
      if (!parsed) {
        ++refused;
        continue;
      }
      ++accepted;
      // Accepting is not enough: the accepted value must survive an XML write and another read.
      ASSERT_TRUE(parsePlist(toXmlPlist(*parsed)).has_value()) << "round " << round;
    }
  }
  // Both outcomes occur, so the loop really reaches the readers and the writers.
  EXPECT_GT(accepted, 100);
  // A refusal count above 100 shows the edits reach real checks in the reader, not only edits it
  // shrugs off.
  EXPECT_GT(refused, 100);
}

// ---------------------------------------------------------------------------------------------
// Readings

bool sameFloat(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

TEST(PlistReadings, BoolIntFloatAndDoubleFollowFoundation) {
  struct Case {
    const char* name;
    PValue value;
    bool b;
    int32_t i;
    float f;
    double d;
  };
  const int64_t twoTo31 = int64_t{1} << 31;
  const int64_t twoTo32 = int64_t{1} << 32;
  // Integers keep their low 32 bits (2^31 reads as kIntMin, -2^31 - 1 as kIntMax), reals truncate
  // toward zero and saturate (3e9 gives kIntMax, NaN gives 0), and strings read their leading
  // number, so "1e3" is 1 as an integer but 1000 as a double.
  const std::vector<Case> cases = {
      {"true", true, true, 1, 1.0f, 1.0},
      {"false", false, false, 0, 0.0f, 0.0},
      {"int 0", 0, false, 0, 0.0f, 0.0},
      {"int -3", -3, true, -3, -3.0f, -3.0},
      // Past 32 bits the integer reading keeps the low 32 bits, as NSNumber's does.
      {"int 2^32+5", twoTo32 + 5, true, 5, 4294967301.0f, 4294967301.0},
      {"int 2^31", twoTo31, true, kIntMin, 2147483648.0f, 2147483648.0},
      {"int -2^31-1", -twoTo31 - 1, true, kIntMax, -2147483649.0f, -2147483649.0},
      {"int 2^32", twoTo32, true, 0, 4294967296.0f, 4294967296.0},
      {"real 2.7", 2.7, true, 2, 2.7f, 2.7},
      {"real -2.7", -2.7, true, -2, -2.7f, -2.7},
      {"real 0.4", 0.4, true, 0, 0.4f, 0.4},
      {"real -0.0", -0.0, false, 0, -0.0f, -0.0},
      {"real 3e9", 3e9, true, kIntMax, 3e9f, 3e9},
      {"real -3e9", -3e9, true, kIntMin, -3e9f, -3e9},
      {"real NaN", kNaN, true, 0, std::nanf(""), kNaN},
      {"real +inf", kInf, true, kIntMax, INFINITY, kInf},
      {"real -inf", -kInf, true, kIntMin, -INFINITY, -kInf},
      {"real 1e300", 1e300, true, kIntMax, INFINITY, 1e300},
      {"float 0.5", PFloat{0.5f}, true, 0, 0.5f, 0.5},
      {"float -1.5", PFloat{-1.5f}, true, -1, -1.5f, -1.5},
      {"float NaN", PFloat{std::nanf("")}, true, 0, std::nanf(""), kNaN},
      {"string 1", "1", true, 1, 1.0f, 1.0},
      {"string 007", "007", true, 7, 7.0f, 7.0},
      {"string -0", "-0", false, 0, -0.0f, -0.0},
      {"string +5", "+5", true, 5, 5.0f, 5.0},
      {"string YES", "YES", true, 0, 0.0f, 0.0},
      {"string yes", "yes", true, 0, 0.0f, 0.0},
      {"string true", "true", true, 0, 0.0f, 0.0},
      {"string T", "T", true, 0, 0.0f, 0.0},
      {"string NO", "NO", false, 0, 0.0f, 0.0},
      {"string false", "false", false, 0, 0.0f, 0.0},
      {"string 0.5", "0.5", false, 0, 0.5f, 0.5},
      {"string  12x", " 12x", true, 12, 12.0f, 12.0},
      {"string tab newline", "\t\n -3.5", true, -3, -3.5f, -3.5},
      {"string 1e3", "1e3", true, 1, 1000.0f, 1000.0},
      {"string 8.4.1", "8.4.1", true, 8, 8.4f, 8.4},
      {"string int overflow", "99999999999", true, kIntMax, 99999999999.0f, 99999999999.0},
      {"string int underflow", "-99999999999", true, kIntMin, -99999999999.0f, -99999999999.0},
      {"string real overflow", "1e999", true, 1, INFINITY, kInf},
      {"string real underflow", "1e-999", true, 1, 0.0f, 0.0},
      {"string abc", "abc", false, 0, 0.0f, 0.0},
      {"string empty", "", false, 0, 0.0f, 0.0},
      {"string hex", "0x1F", false, 0, 0.0f, 0.0},
      {"data", PData{{1, 2}}, false, 0, 0.0f, 0.0},
      {"date", PDate{5}, false, 0, 0.0f, 0.0},
      {"array", PArray{1}, false, 0, 0.0f, 0.0},
      {"dict", PDict{{"a", 1}}, false, 0, 0.0f, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The boolean reading is true for a nonzero value or a string beginning with Y, y, T or t;
    // "0.5" is false because only its integer part counts.
    EXPECT_EQ(boolValue(c.value), c.b);
    EXPECT_EQ(intValue(c.value), c.i);
    // sameFloat treats two NaNs as equal, because NaN == NaN is false and the NaN cases would fail
    // otherwise.
    EXPECT_PRED2(sameFloat, floatValue(c.value), c.f);
    EXPECT_PRED2(sameFloat, doubleValue(c.value), c.d);
  }
}

TEST(PlistReadings, StringFloatValueReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    float expected;
  };
  // The longest leading decimal is read: "8.4.1" stops at the second dot, "2.5e+1x" gives 25, a
  // dangling "e" is ignored, and text with no leading number gives 0.
  const std::vector<Case> cases = {
      {"8.0", 8.0f},   {"8.4", 8.4f},      {"8.4.1", 8.4f}, {"9.3.5", 9.3f},
      {"10.0", 10.0f}, {"", 0.0f},         {"abc", 0.0f},   {" 7.1 ", 7.1f},
      {".5", 0.5f},    {"5.", 5.0f},       {"-.", 0.0f},    {"-2.25beta", -2.25f},
      {"1.5e", 1.5f},  {"2.5e+1x", 25.0f}, {"+.25", 0.25f}, {"iOS 9", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(stringFloatValue(c.text), c.expected);
  }
}

// ---------------------------------------------------------------------------------------------
// Values

TEST(PlistValue, KindQueries) {
  struct Case {
    const char* name;
    PValue value;
    bool number;
    bool isString;
    bool isDict;
    bool isArray;
  };
  // Booleans do not count as numbers, although integer, real and float all do; data and date
  // values answer false to every query.
  const std::vector<Case> cases = {
      {"bool", true, false, false, false, false},    {"int", 3, true, false, false, false},
      {"real", 3.0, true, false, false, false},      {"float", 3.0f, true, false, false, false},
      {"string", "3", false, true, false, false},    {"data", PData{}, false, false, false, false},
      {"date", PDate{}, false, false, false, false}, {"array", PArray{}, false, false, false, true},
      {"dict", PDict{}, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.isNumber(), c.number);
    EXPECT_EQ(c.value.string() != nullptr, c.isString);
    EXPECT_EQ(c.value.dict() != nullptr, c.isDict);
    EXPECT_EQ(c.value.array() != nullptr, c.isArray);
  }
}

TEST(PlistValue, EqualityComparesContentAndKind) {
  const PValue tree = PDict{{"a", PArray{1, PDict{{"b", "c"}}}}};
  struct Case {
    const char* name;
    PValue a;
    PValue b;
    bool equal;
  };
  // Values of different kinds never compare equal, even when they hold the same number, as 1 and
  // 1.0 do.
  const std::vector<Case> cases = {
      {"separately built trees", tree, PDict{{"a", PArray{1, PDict{{"b", "c"}}}}}, true},
      {"a leaf deep inside differs", tree, PDict{{"a", PArray{1, PDict{{"b", "d"}}}}}, false},
      {"a key differs", tree, PDict{{"z", PArray{1, PDict{{"b", "c"}}}}}, false},
      {"array lengths differ", PArray{1, 2}, PArray{1, 2, 3}, false},
      {"integer and real", 1, 1.0, false},
      {"real and float", 0.5, 0.5f, false},
      {"integer and boolean", 1, true, false},
      {"data", PData{{1, 2}}, PData{{1, 2}}, true},
      {"dates", PDate{1.5}, PDate{2.5}, false},
      {"empty array and empty dict", PArray{}, PDict{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Checking both operand orders catches an equality that is not symmetric.
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
  }
}

}  // namespace
}  // namespace host
