// What the writer checks before a settings file is written (it must be a file the readers take
// back), and what the readers do with files they have read before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/device_root.h"
#include "host/foundation.h"
#include "host/plist.h"
#include "temp_root.h"

namespace {

using host::PArray;
using host::PData;
using host::PDict;
using host::PValue;

struct TextCase {
  const char* name;
  std::string text;
  bool writable;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class XmlFileText : public ::testing::TestWithParam<TextCase> {};

// The text may sit in a value or in a key; either way it decides alone. What is written reads
// back unchanged.
TEST_P(XmlFileText, OnlyTextTheReadersTakeBackIsWritten) {
  const TextCase& c = GetParam();
  for (const PValue& value : {PValue(PDict{{"key", c.text}}), PValue(PDict{{c.text, 1}}),
                              PValue(PDict{{"list", PArray{PValue("fine"), PValue(c.text)}}})}) {
    const host::XmlFile file = host::toXmlPlistFile(value);
    if (c.writable) {
      EXPECT_EQ(file.problem, "");
      const auto back = host::parsePlist(file.xml);
      ASSERT_TRUE(back.has_value()) << file.xml;
      EXPECT_EQ(*back, value);
    } else {
      EXPECT_EQ(file.problem, "invalidText");
      EXPECT_EQ(file.xml, "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, XmlFileText,
    ::testing::Values(
        TextCase{"Plain", "Home", true}, TextCase{"TabNewlineReturn", "a\tb\nc\rd", true},
        TextCase{"Accents", "\xC3\xA9t\xC3\xA9", true},
        TextCase{"ReplacementCharacter", "\xEF\xBF\xBD", true},
        TextCase{"LastBeforeSurrogates", "\xED\x9F\xBF", true},
        TextCase{"Emoji", "\xF0\x9F\x91\x8D", true},
        TextCase{"LastCodePoint", "\xF4\x8F\xBF\xBF", true}, TextCase{"U0001", "a\x01", true},
        TextCase{"U0008", "\x08", true}, TextCase{"U000B", "\x0B", true},
        TextCase{"U000C", "\x0C", true}, TextCase{"U000E", "\x0E", true},
        TextCase{"U001F", "\x1F", true}, TextCase{"Nul", std::string("a\0b", 3), false},
        TextCase{"UFFFE", "\xEF\xBF\xBE", true}, TextCase{"UFFFF", "x\xEF\xBF\xBF", true},
        TextCase{"LoneSurrogate", "\xED\xA0\x80", false}, TextCase{"StrayByte", "\xFF", false},
        TextCase{"CutSequence", "\xC3", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The size limit is the readers' own: the largest file written is one they still read.
TEST(XmlFileSize, AFileTheReadersWouldRefuseForItsSizeIsNotWritten) {
  // A data value's base64 text grows by a third: 12 MiB of data write as about 16.6 MB.
  const auto fileWith = [](size_t dataBytes) {
    return host::toXmlPlistFile(PValue(PDict{{"blob", PData{std::vector<uint8_t>(dataBytes, 7)}}}));
  };
  const host::XmlFile small = fileWith(size_t{11} << 20);
  ASSERT_EQ(small.problem, "");
  EXPECT_LE(small.xml.size(), host::kMaxPlistBytes);
  EXPECT_TRUE(host::parsePlist(small.xml).has_value());

  const host::XmlFile large = fileWith(size_t{12} << 20);
  EXPECT_EQ(large.problem, "tooLarge");
  EXPECT_EQ(large.xml, "");
  EXPECT_GT(
      host::toXmlPlist(PValue(PDict{{"blob", PData{std::vector<uint8_t>(size_t{12} << 20, 7)}}}))
          .size(),
      host::kMaxPlistBytes);
}

// A string inside arrays, `levels` deep in all.
PValue nested(size_t levels) {
  PValue v = "leaf";
  for (size_t i = 1; i < levels; ++i) v = PArray{v};
  return v;
}

// So is the nesting limit: the deepest value written is the deepest the readers take back, from
// a file in either form (a binary file the pane could not write back would refuse every change).
TEST(XmlFileDepth, TheDeepestValueWrittenIsTheDeepestRead) {
  size_t deepestWritten = 0;
  size_t deepestReadXml = 0;
  size_t deepestReadBinary = 0;
  for (size_t levels = 250; levels < 262; ++levels) {
    const PValue value = nested(levels);
    if (host::toXmlPlistFile(value).problem.empty()) deepestWritten = levels;
    if (host::parsePlist(host::toXmlPlist(value)).has_value()) deepestReadXml = levels;
    if (host::parsePlist(host::toBinaryPlist(value)).has_value()) deepestReadBinary = levels;
  }
  EXPECT_GT(deepestWritten, 250u);
  EXPECT_EQ(deepestWritten, deepestReadXml);
  EXPECT_EQ(deepestWritten, deepestReadBinary);
  EXPECT_EQ(host::toXmlPlistFile(nested(deepestWritten + 1)).problem, "tooDeep");
}

// --- Reading what was read before -----------------------------------------------------------

class ParsedFiles : public ::testing::Test {
 protected:
  testing_support::TempRoot folder_;
  host::DeviceRoot root_{folder_.path()};
  const std::string path_ = "/var/mobile/Library/Preferences/example.plist";
};

// The same size, written again in the same instant: only the bytes tell the files apart.
TEST_F(ParsedFiles, AChangedFileIsReadAfreshWhateverItsSizeAndTime) {
  ASSERT_TRUE(root_.writeAtomically(path_, host::toXmlPlist(PValue(PDict{{"a", 1}}))));
  EXPECT_EQ(host::dictionaryAtPath(root_, path_), (PDict{{"a", 1}}));
  EXPECT_EQ(host::dictionaryAtPath(root_, path_), (PDict{{"a", 1}}));
  const auto host = root_.folder() / "var/mobile/Library/Preferences/example.plist";
  const auto time = std::filesystem::last_write_time(host);
  ASSERT_TRUE(root_.writeAtomically(path_, host::toXmlPlist(PValue(PDict{{"a", 2}}))));
  std::filesystem::last_write_time(host, time);
  EXPECT_EQ(host::dictionaryAtPath(root_, path_), (PDict{{"a", 2}}));
  ASSERT_TRUE(root_.writeAtomically(path_, "not a property list"));
  EXPECT_EQ(host::dictionaryAtPath(root_, path_), std::nullopt);
  ASSERT_TRUE(root_.remove(path_));
  EXPECT_EQ(host::dictionaryAtPath(root_, path_), std::nullopt);
}

TEST_F(ParsedFiles, TwoRootsWithTheSamePathKeepTheirOwnFiles) {
  testing_support::TempRoot otherFolder;
  const host::DeviceRoot other(otherFolder.path());
  ASSERT_TRUE(root_.writeAtomically(path_, host::toXmlPlist(PValue(PDict{{"a", 1}}))));
  ASSERT_TRUE(other.writeAtomically(path_, host::toBinaryPlist(PValue(PDict{{"a", 2}}))));
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(host::dictionaryAtPath(root_, path_), (PDict{{"a", 1}}));
    EXPECT_EQ(host::dictionaryAtPath(other, path_), (PDict{{"a", 2}}));
  }
}

// A file far over the limit (sparse, so it takes no room) is refused by its size: reading it
// before judging could not finish.
TEST_F(ParsedFiles, AFileOverTheReadersLimitIsRefusedUnread) {
  ASSERT_TRUE(root_.writeAtomically(path_, host::toXmlPlist(PValue(PDict{{"a", 1}}))));
  ASSERT_TRUE(host::dictionaryAtPath(root_, path_).has_value());
  std::filesystem::resize_file(root_.folder() / "var/mobile/Library/Preferences/example.plist",
                               uintmax_t{64} << 30);
  EXPECT_EQ(host::dictionaryAtPath(root_, path_), std::nullopt);
}

}  // namespace
