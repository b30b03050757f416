// The scenario language: times, the set-up and timeline words, and the line-numbered errors that
// bad input gets instead of a crash.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/plist.h"
#include "sim/scenario/scenario.h"
#include "sim/scenario/scenario_text.h"
#include "temp_root.h"

using namespace sim::scenario;

namespace {

// A time's text and the nanoseconds it must give; nullopt means the text must be refused.
struct TimeCase {
  const char* text;
  std::optional<int64_t> ns;  // nothing: refused
};

// Times are decimal seconds with an optional unit of s, ms, us or ns. They become integer
// nanoseconds without floating point, so every case compares exactly.
TEST(ScenarioTime, ParsesDecimalSecondsAndUnitsExactly) {
  // The longest accepted time is 1000000 s, or 10^15 ns; one nanosecond more is refused. A
  // fraction finer than a nanosecond in its unit is refused. So are signs, exponents, a point with
  // no digit on one side, and unknown units.
  const TimeCase cases[] = {
      {"0.43", 430'000'000},
      {"430ms", 430'000'000},
      {"2s", 2'000'000'000},
      {"0", 0},
      {"0.4300", 430'000'000},
      {"1.000000001", 1'000'000'001},  // a nanosecond past a second, kept exactly
      {"0.1", 100'000'000},            // no binary-fraction drift (0.1 * 1e9 in doubles)
      {"1.5us", 1'500},
      {"0.000001ms", 1},
      {"7ns", 7},
      {"1000000", int64_t{1'000'000} * 1'000'000'000},
      {"1.0000000001", std::nullopt},  // finer than a nanosecond: refused, never rounded
      {"1.5ns", std::nullopt},
      {"1000000.000000001", std::nullopt},  // past the longest run
      {"9999999", std::nullopt},
      {"00000000.5", 500'000'000},  // leading zeros, however many
      {"12.345678912", 12'345'678'912},
      {"99999999999999999999999", std::nullopt},
      {".5", std::nullopt},
      {"5.", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"1e3", std::nullopt},
      {"0.43m", std::nullopt},
      {"ms", std::nullopt},
      {"", std::nullopt},
      {"1.2.3", std::nullopt},
  };
  for (const auto& c : cases) {
    const TimeParse t = parseTime(c.text);
    EXPECT_EQ(t.ns, c.ns) << "time '" << c.text << "'";
    // A refused time must also carry a message saying why.
    if (!c.ns) {
      EXPECT_FALSE(t.problem.empty()) << "time '" << c.text << "'";
    }
  }
}

// A scenario text, the line its error must name, and a part of the message.
struct ErrorCase {
  const char* text;
  int line;
  const char* says;  // part of the message
};

// Every case must throw ParseError naming dir/case.scn and the expected line, with the message
// fragment inside problem().
TEST(ScenarioParse, BadInputNamesTheLineAndWhatIsWrong) {
  const ErrorCase cases[] = {
      {"devise version 9.0\nboot", 1, "unknown word 'devise'"},
      {"# set-up\nat 0.5 finger down\nboot", 2, "after 'boot'"},
      {"device\n\n# only set-up\n", 3, "needs a 'boot' line"},
      {"", 1, "needs a 'boot' line"},
      {"boot\nboot", 2, "boot given twice (first at line 1)"},
      {"boot\ndevice seed 3", 2, "belongs to the set-up"},
      {"boot\nat 0.5x finger down", 2, "bad time '0.5x'"},
      {"boot\nat 1.0000000001 match", 2, "finer than a nanosecond"},
      {"boot\nat -1 match", 2, "never signed"},
      {"boot\nat 1", 2, "missing an action"},
      {"boot\nat 1 jump", 2, "unknown action 'jump'"},
      {"boot\nat 1 match now", 2, "unexpected 'now'"},
      {"boot\nat 1 finger sideways", 2, "bad finger 'sideways' (down, up, held)"},
      {"boot\nat 1 sensor abc", 2, "bad sensor code 'abc'"},
      {"boot\nat 1 app com.x", 2, "expected 'state N'"},
      {"boot\nat 1 app com.x state -1", 2, "bad app state '-1'"},
      {"boot\nat 1 pane set key int", 2, "missing a value"},
      {"boot\nat 1 pane set key int 3 notify", 2, "missing a notification name"},
      {"boot\nat 1 file move", 2, "'file set', 'file delete' or 'file bytes'"},
      {"boot\nat 1 file bytes 0", 2, "bad hex bytes '0'"},
      {"boot\nat 1 expect state", 2, "at least one KEY=VALUE"},
      {"boot\nat 1 expect state screenOn", 2, "bad state check 'screenOn'"},
      {"boot\nat 1 expect op x", 2, "only 'expect state'"},
      {"boot\nrun 3\n\nrun 4", 4, "run given twice (first at line 2)"},
      {"boot\nat 3 match\nrun 1", 3, "stops before line 2 at 3"},
      {"boot\nrun soon", 2, "bad time 'soon'"},
      {"boot\nexpect state screenOn=true", 2, "write 'at T expect state"},
      {"boot\nexpect op", 2, "missing an op name"},
      {"boot\nexpect op x around 3", 2, "unexpected 'around'"},
      {"boot\nexpect op x at 1 from 0", 2, "conflicting times"},
      {"boot\nexpect op x from 2 to 1", 2, "from 2.0 is after to 1.0"},
      {"boot\nexpect op x proc A proc B", 2, "proc given twice"},
      {"boot\nexpect count -1 op x", 2, "bad count '-1'"},
      {"boot\nexpect count 2 x", 2, "expected 'op' after '2'"},
      {"boot\nexpect sequence", 2, "at least one op"},
      {"boot\nexpect something", 2, "'op', 'no op', 'count N op' or 'sequence'"},
      {"device colour red\nboot", 1, "unknown device property 'colour'"},
      {"device idiom watch\nboot", 1, "bad idiom 'watch' (phone|pad|none)"},
      {"device screen 375\nboot", 1, "bad screen '375'"},
      {"device screen 0x667\nboot", 1, "bad screen"},
      {"device seed -2\nboot", 1, "bad seed '-2'"},
      {"device model iPhone8,1 version\nboot", 1, "missing a value after 'version'"},
      {"setting a bool maybe\nboot", 1, "bad bool 'maybe'"},
      {"setting a int 1.5\nboot", 1, "bad int '1.5'"},
      {"setting a int 99999999999999999999\nboot", 1, "bad int"},
      {"setting a real nan\nboot", 1, "bad real 'nan'"},
      {"setting a float 1\nboot", 1, "unknown type 'float'"},
      {"setting a int 1 2\nboot", 1, "unexpected '2'"},
      {"setting a int 1\nsetting a int 2\nboot", 2, "setting 'a' given twice (first at line 1)"},
      {"setting a int 1\nsettings-bytes 00\nboot", 2, "line 1 already gives the settings file"},
      {"settings-bytes 00\nsettings-binary\nboot", 2, "line 1 already gives the settings file"},
      {"settings-bytes abc\nboot", 1, "bad hex bytes 'abc'"},
      {"settings-bytes zz\nboot", 1, "bad hex bytes 'zz'"},
      {"settings-fixture nothere.plist\nboot", 1, "cannot read fixture 'nothere.plist'"},
      {"settings-fixture /etc/hostname\nboot", 1, "must be relative"},
      {"settings-fixture a/../../x\nboot", 1, "without '..'"},
      {"file lib/probe.dylib\nboot", 1, "must be absolute"},
      {"file /a/../../etc/x\nboot", 1, "without '..'"},
      {"file /x one\nfile /x two\nboot", 2, "file '/x' given twice (first at line 1)"},
      {"setting a int 1\nfile /var/mobile/Library/Preferences/com.brindlefox.tactora.plist x\nboot",
       2, "line 1 already gives the settings file"},
      {"file /x \"abc\nboot", 1, "not closed"},
      {"file /x \"a\\qb\"\nboot", 1, "unknown escape '\\q'"},
      {"\"device\"\nboot", 1, "starts with a word"},
      {"boot\nat 1 \x01\x02junk", 2, "unknown action '\\x01\\x02junk'"},
      {"no-package please\nboot", 1, "unexpected 'please'"},
      {"boot\nat 1 post caf\xc3\xa9\nat 2 post \xff\xfe", 3, "not UTF-8"},
      {"boot\nat 1 post \xc3", 2, "not UTF-8"},
      {"boot\nat 1 post \xed\xa0\x80", 2, "not UTF-8"},  // a lone surrogate
      {"boot\nat 1 post \xc0\xaf", 2, "not UTF-8"},      // an overlong '/'
  };
  for (const auto& c : cases) {
    try {
      // Parsing must throw; returning at all counts as a failure.
      parseScenario(c.text, "dir/case.scn");
      ADD_FAILURE() << "accepted:\n" << c.text;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.line(), c.line) << c.text;
      EXPECT_EQ(e.file(), "dir/case.scn");
      // what() is the full "file:line: problem" text, while problem() holds the message alone.
      const std::string prefix = "dir/case.scn:" + std::to_string(c.line) + ": ";
      EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
      EXPECT_NE(e.problem().find(c.says), std::string::npos)
          << "message: " << e.what() << "\nwanted: " << c.says;
    }
  }
}

// Set-up words fill DeviceConfig. A screen size may be fractional, and the seed takes the full
// unsigned 64-bit range. A '#' inside quotes is kept, while one after a value starts a comment. A
// file's content is its remaining words joined by single spaces, so the quoted "  spaced\n" and
// tail give "  spaced\n tail".
TEST(ScenarioParse, SetUpDescribesThePhoneAndItsFiles) {
  const Scenario s = parseScenario(
      "# an iPad on iOS 8, locked\n"
      "device version 8.4.1 model iPad5,3 screen 768x1024.5 idiom pad passcode on\n"
      "device assistant unsupported trigger off seed 18446744073709551615\n"
      "setting enabled bool yes\n"
      "setting delay real 0.35   # seconds\n"
      "setting mode int -2\n"
      "setting label string \"two words # kept\"\n"
      "file /usr/lib/probe.dylib tactora-image probe\n"
      "file /etc/motd \"  spaced\\n\" tail\n"
      "missing-symbol AudioServicesPlaySystemSoundWithVibration\n"
      "no-package\n"
      "boot\n",
      "s.scn");
  const sim::DeviceConfig& d = s.device;
  EXPECT_EQ(d.info.systemVersion, "8.4.1");
  EXPECT_EQ(d.info.model, "iPad5,3");
  EXPECT_EQ(d.info.screenWidth, 768.0);
  EXPECT_EQ(d.info.screenHeight, 1024.5);
  // idiom pad is stored as 1.
  EXPECT_EQ(d.info.idiom, std::optional<long>(1));
  EXPECT_TRUE(d.passcodeLocked);
  EXPECT_FALSE(d.assistantSupported);
  // "assistant unsupported" leaves the assistant both unsupported and disabled.
  EXPECT_FALSE(d.assistantEnabled);
  EXPECT_FALSE(d.springBoardTrigger);
  EXPECT_EQ(d.info.seed, UINT64_MAX);
  EXPECT_EQ(d.files.at("/usr/lib/probe.dylib"), "tactora-image probe");
  EXPECT_EQ(d.files.at("/etc/motd"), "  spaced\n tail");
  EXPECT_EQ(d.missingSymbols,
            std::vector<std::string>{"AudioServicesPlaySystemSoundWithVibration"});
  EXPECT_FALSE(s.installPackage);
  EXPECT_EQ(s.bootLine, 12);

  // Setting lines become one dictionary: "yes" is true, and int values are 64-bit.
  const host::PDict expected = {{"enabled", true},
                                {"delay", 0.35},
                                {"mode", int64_t{-2}},
                                {"label", std::string("two words # kept")}};
  ASSERT_TRUE(s.settingsFile());
  const auto file = host::parsePlist(*s.settingsFile());
  ASSERT_TRUE(file && file->dict());
  EXPECT_EQ(*file->dict(), expected);
  // Without settings-binary the file is written as XML.
  EXPECT_NE(s.settingsFile()->find("<?xml"), std::string::npos);
}

TEST(ScenarioParse, DefaultsAreTheDevicesAndNoSettingsFile) {
  const Scenario s = parseScenario("boot", "s.scn");
  const sim::DeviceConfig defaults;
  EXPECT_EQ(s.device.info.systemVersion, defaults.info.systemVersion);
  EXPECT_EQ(s.device.info.model, defaults.info.model);
  EXPECT_EQ(s.device.info.idiom, defaults.info.idiom);
  EXPECT_EQ(s.device.passcodeLocked, defaults.passcodeLocked);
  EXPECT_EQ(s.device.assistantEnabled, defaults.assistantEnabled);
  EXPECT_TRUE(s.device.files.empty());
  EXPECT_TRUE(s.installPackage);
  EXPECT_FALSE(s.settingsFile());
  EXPECT_EQ(s.end_ns(), 2'000'000'000);  // nothing happens: two seconds of the idle phone
}

// settings-binary writes a binary plist, even for an empty dictionary. settings-bytes writes its
// hex bytes as they are, in either letter case and whether split over words or not. With no bytes
// it gives an empty file rather than none.
TEST(ScenarioParse, SettingsFileFormsAndRawBytes) {
  const Scenario binary = parseScenario("setting a int 7\nsettings-binary\nboot", "s.scn");
  ASSERT_TRUE(binary.settingsFile());
  EXPECT_EQ(binary.settingsFile()->rfind("bplist00", 0), 0u);
  const auto value = host::parsePlist(*binary.settingsFile());
  ASSERT_TRUE(value && value->dict());
  EXPECT_EQ(*value->dict(), (host::PDict{{"a", int64_t{7}}}));

  // An empty dictionary, in binary, is still a file.
  const Scenario empty = parseScenario("settings-binary\nboot", "s.scn");
  ASSERT_TRUE(empty.settingsFile());
  EXPECT_EQ(empty.settingsFile()->rfind("bplist00", 0), 0u);

  const Scenario raw = parseScenario("settings-bytes 62 70 6C 00ff\nboot", "s.scn");
  // "62 70 6C 00ff" gives five bytes, and the length argument keeps the NUL in the expected
  // string.
  EXPECT_EQ(raw.settingsFile(), std::string("bpl\0\xff", 5));
  EXPECT_EQ(parseScenario("settings-bytes\nboot", "s.scn").settingsFile(), std::string());
}

// The fixture path is taken from the scenario file's folder, not the working directory. Its bytes
// are kept even when they hold a NUL and are no valid plist.
TEST(ScenarioParse, FixtureIsReadRelativeToTheScenarioFile) {
  testing_support::TempRoot dir;
  std::filesystem::create_directories(dir.path() / "fixtures");
  // The length 16 keeps the NUL and everything after it in the string.
  const std::string bytes("<?xml \0\x01 broken", 16);
  std::ofstream(dir.path() / "fixtures" / "broken.plist", std::ios::binary) << bytes;
  const Scenario s = parseScenario("settings-fixture fixtures/broken.plist\nboot",
                                   (dir.path() / "case.scn").string());
  EXPECT_EQ(s.settingsFile(), bytes);
}

TEST(ScenarioParse, TimelineSortsByTimeAndKeepsFileOrderForEqualTimes) {
  const Scenario s = parseScenario(
      "boot\n"
      "at 1 home press\n"
      "at 0.5 finger down\n"
      "at 1000ms screen off   # same instant as the press, after it\n"
      "at 0.5 expect state fingerOnSensor=true foregroundApp=\"\"\n"
      "at 0 message dark\n",
      "s.scn");
  std::vector<std::pair<int64_t, int>> order;
  for (const auto& a : s.timeline) order.emplace_back(a.t_ns, a.line);
  const std::vector<std::pair<int64_t, int>> expected = {
      {0, 6}, {500'000'000, 3}, {500'000'000, 5}, {1'000'000'000, 2}, {1'000'000'000, 4}};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(s.timeline[0].kind, ActionKind::Message);
  EXPECT_FALSE(s.timeline[0].flag);  // dark: the screen stays as it is
  ASSERT_EQ(s.timeline[2].state.size(), 2u);
  EXPECT_EQ(s.timeline[2].state[1].key, "foregroundApp");
  // A quoted empty word gives an empty value.
  EXPECT_EQ(s.timeline[2].state[1].value, "");
  EXPECT_EQ(s.end_ns(), 3'000'000'000);  // two seconds after the last line
}

// Each timeline word fills its own Action fields: number, name, value, notification, flag or
// bytes.
TEST(ScenarioParse, TimelineActionsCarryTheirArguments) {
  const Scenario s = parseScenario(
      "boot\n"
      "at 1 sensor -7\n"
      "at 2 app com.apple.mobilesafari state 8\n"
      "at 3 pane set enabled bool false\n"
      "at 4 pane set delay real 0.5 silent\n"
      "at 5 pane set mode int 2 notify other_note\n"
      "at 6 file set mode string x notify\n"
      "at 7 file set mode int 1\n"
      "at 8 file bytes 0a0B\n"
      "at 9 post \"com.apple.springboard.lockstate\"\n"
      "at 10 message\n"
      "run 20\n",
      "s.scn");
  // The run line is no action, so ten timeline lines give ten actions.
  ASSERT_EQ(s.timeline.size(), 10u);
  const auto& t = s.timeline;
  EXPECT_EQ(t[0].kind, ActionKind::Sensor);
  EXPECT_EQ(t[0].number, -7);
  EXPECT_EQ(t[1].kind, ActionKind::AppState);
  EXPECT_EQ(t[1].name, "com.apple.mobilesafari");
  EXPECT_EQ(t[1].number, 8);
  EXPECT_EQ(t[2].kind, ActionKind::PaneSet);
  EXPECT_EQ(t[2].value, host::PValue(false));
  EXPECT_EQ(t[2].notification, kSettingsChanged);  // the pane notifies by default
  EXPECT_EQ(t[3].value, host::PValue(0.5));
  // "silent" leaves no notification name.
  EXPECT_EQ(t[3].notification, "");
  EXPECT_EQ(t[4].value, host::PValue(int64_t{2}));
  EXPECT_EQ(t[4].notification, "other_note");
  EXPECT_EQ(t[5].kind, ActionKind::FileSet);
  // A bare notify on a file set sets flag.
  EXPECT_TRUE(t[5].flag);
  EXPECT_EQ(t[5].value, host::PValue("x"));
  EXPECT_FALSE(t[6].flag);  // a direct edit is silent unless asked
  EXPECT_EQ(t[7].kind, ActionKind::FileBytes);
  // Hex "0a0B" gives the two bytes 0x0a and 0x0b, with either case of letter accepted.
  EXPECT_EQ(t[7].bytes, "\x0a\x0b");
  EXPECT_EQ(t[8].name, "com.apple.springboard.lockstate");
  EXPECT_TRUE(t[9].flag);  // a message lights the screen unless dark
  EXPECT_EQ(s.end_ns(), 20'000'000'000);
  EXPECT_EQ(s.runLine, 12);
}

// Each word keeps its own text, whatever the words and lines around it: several quoted words on
// one line, a word of plain and quoted parts, `$plugin`, and a keyword where the line before had
// a quoted word. Held and played timelines read alike.
TEST(ScenarioParse, EachWordKeepsItsOwnTextWhateverIsAroundIt) {
  // Under variant 9.0, $plugin becomes tactora9. Quotes join with the plain parts of the same
  // word, so a"b c"d is "ab cd" and x"" is "x". The escapes \" and \t are decoded.
  const std::string text =
      "variants 9.0\n"
      "boot\n"
      "at 1 pane set \"k\" string \"v\\\"w\"\n"
      "at 2 app $plugin state 3\n"
      "at 3 pane set a\"b c\"d string x\"\"\n"
      "at 4 launch \"a\\tb\"\n"
      "at 5 pane set m int 1 silent\n"
      "at 6 post n\n";
  struct Want {
    ActionKind kind;
    std::string name;
    host::PValue value;
  };
  const std::vector<Want> want = {
      {ActionKind::PaneSet, "k", host::PValue("v\"w")},     {ActionKind::AppState, "tactora9", {}},
      {ActionKind::PaneSet, "ab cd", host::PValue("x")},    {ActionKind::Launch, "a\tb", {}},
      {ActionKind::PaneSet, "m", host::PValue(int64_t{1})}, {ActionKind::Post, "n", {}},
  };
  // parseScenario keeps the whole timeline. readScenario, on a view of the same text, marks it
  // unheld and reads it again as it plays.
  const Scenario held = parseScenario(text, "s.scn", "9.0");
  const Scenario played = readScenario(textView(text), "s.scn", "9.0");
  ASSERT_TRUE(played.unheld) << "an in-order timeline is read again as it plays";
  for (const Scenario* s : {&held, &played}) {
    // TimelineReader gives the actions one at a time and null after the last, whichever way the
    // scenario holds them.
    TimelineReader reader(*s);
    for (const Want& w : want) {
      const Action* a = reader.next();
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->kind, w.kind) << "line " << a->line;
      EXPECT_EQ(a->name, w.name) << "line " << a->line;
      // Only the pane set actions here carry a value.
      if (w.kind == ActionKind::PaneSet) {
        EXPECT_EQ(a->value, w.value) << "line " << a->line;
      }
    }
    EXPECT_EQ(reader.next(), nullptr);
  }
}

// from and to may use different units, here 0.5 and 600ms. No at is given, so at_ns stays empty,
// and proc and by are kept as written. KEY=VALUE filters keep their order, a dotted key is kept as
// a path, and a quoted value loses its quotes.
TEST(ScenarioParse, ExpectationsKeepTheirFilters) {
  const Scenario s = parseScenario(
      "boot\n"
      "expect op _menuButtonDown: from 0.5 to 600ms proc SpringBoard by tactora9 event.down=1 "
      "note=\"a b\"\n"
      "expect no op AudioServicesPlaySystemSound at 2\n"
      "expect count 0 op notify_post name=x\n"
      "expect sequence a: b: a:\n",
      "s.scn");
  ASSERT_EQ(s.expectations.size(), 4u);
  const TraceExpectation& e = s.expectations[0];
  EXPECT_EQ(e.kind, ExpectKind::Present);
  EXPECT_EQ(e.line, 2);
  EXPECT_EQ(e.op, "_menuButtonDown:");
  EXPECT_EQ(e.filter.from_ns, 500'000'000);
  EXPECT_EQ(e.filter.to_ns, 600'000'000);
  EXPECT_FALSE(e.filter.at_ns);
  EXPECT_EQ(e.filter.proc, "SpringBoard");
  EXPECT_EQ(e.filter.by, "tactora9");
  ASSERT_EQ(e.filter.args.size(), 2u);
  EXPECT_EQ(e.filter.args[0].path, "event.down");
  EXPECT_EQ(e.filter.args[0].value, "1");
  EXPECT_EQ(e.filter.args[1].value, "a b");
  EXPECT_EQ(s.expectations[1].kind, ExpectKind::Absent);
  EXPECT_EQ(s.expectations[1].filter.at_ns, 2'000'000'000);
  EXPECT_EQ(s.expectations[2].kind, ExpectKind::Count);
  EXPECT_EQ(s.expectations[2].count, 0);
  // A sequence keeps repeated ops in their order.
  EXPECT_EQ(s.expectations[3].sequence, (std::vector<std::string>{"a:", "b:", "a:"}));
}

TEST(ScenarioParse, CarriageReturnsAndBlankLinesAreHarmless) {
  const Scenario s = parseScenario("\r\n# comment\r\n   \r\nboot\r\nat 1 match\r\n", "s.scn");
  EXPECT_EQ(s.bootLine, 4);
  ASSERT_EQ(s.timeline.size(), 1u);
  EXPECT_EQ(s.timeline[0].line, 5);
}

// The byte order mark is skipped only at the very start, both by parseScenario and by
// scenarioVariants.
TEST(ScenarioParse, AByteOrderMarkAtTheStartOfTheFileIsNoPartOfItsFirstWord) {
  const Scenario s = parseScenario(
      "\xEF\xBB\xBF"
      "boot\nat 1 match\n",
      "s.scn");
  EXPECT_EQ(s.bootLine, 1);
  EXPECT_EQ(scenarioVariants("\xEF\xBB\xBF"
                             "variants 8.4 9.3.5\nboot\n"),
            (std::vector<std::string>{"8.4", "9.3.5"}));
  // Anywhere else it is a character of a word, as any other.
  try {
    // Past the start, the mark joins the word after it, so the line starts with an unknown word.
    parseScenario(
        "boot\n\xEF\xBB\xBF"
        "at 1 match\n",
        "s.scn");
    ADD_FAILURE() << "a mark inside the file was accepted";
  } catch (const ParseError& e) {
    EXPECT_EQ(e.line(), 2);
    EXPECT_NE(e.problem().find("unknown word"), std::string::npos) << e.what();
  }
}

// parseHex takes an even number of hex digits, in either case, with nothing else, and gives the
// bytes or nothing. An empty text gives an empty string, not nothing.
TEST(ScenarioParse, HexBytes) {
  EXPECT_EQ(parseHex(""), std::string());
  EXPECT_EQ(parseHex("00fFa0"), std::string("\x00\xff\xa0", 3));
  EXPECT_FALSE(parseHex("0"));
  EXPECT_FALSE(parseHex("0g"));
  EXPECT_FALSE(parseHex("0 "));
}

}  // namespace
