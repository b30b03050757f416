// docs/manual.md held against the code it describes: its settings keys, pane rows and gesture
// action codes against the pane's own resource and the plug-in's dispatch, and its timings against
// the plug-in's constants. A user writes scenarios from these tables, so they must not drift.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/context.h"
#include "host/foundation.h"
#include "host/plist.h"
#include "host/process.h"
#include "host/runtime.h"
#include "host/values.h"
#include "pane_test_support.h"
#include "plugin_fixture.h"
#include "prefs/pane.h"
#include "springboard/buttons/control_center.h"
#include "springboard/gestures/dispatch.h"
#include "springboard/gestures/recogniser.h"
#include "springboard/quickunlock/monitor_hooks.h"
#include "springboard/quickunlock/passcode_free.h"
#include "springboard/quickunlock/quick_window.h"
#include "springboard/settings/runtime_settings.h"
#include "springboard/settings/settings_file.h"

namespace {

using host::PArray;
using host::PDict;
using host::PValue;
using tactora::ios9::Action;
using Row = std::vector<std::string>;

// ---- The manual's tables -------------------------------------------------------------------

struct Table {
  // The table's first line, split into cells; column() and manualTable() look names up here.
  Row header;
  // Every line after the separator line, each split the same way as the header.
  std::vector<Row> rows;
  // The column whose header is `name`; a missing column fails the test.
  size_t column(const std::string& name) const {
    for (size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return i;
    // Column 0 is returned so that the caller can go on and report more; the test is marked failed
    // but keeps running.
    ADD_FAILURE() << "no column \"" << name << "\" in the table headed " << header.at(0);
    return 0;
  }
};

// Strips only spaces and tabs from both ends, so "  a b \t" becomes "a b"; an all-blank string
// gives "".
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// A cell as the reader sees it: without the code marks around keys.
std::string cellText(const std::string& raw) {
  // Drops every backtick in the cell, not just the ones at its ends, and then trims the result.
  std::string out;
  for (char c : raw)
    if (c != '`') out += c;
  return trim(out);
}

// Splits one markdown table line into trimmed cells. For example, "| a | b |" gives the inner text
// " a | b ", which getline cuts into "a" and "b".
Row splitRow(const std::string& line) {
  std::string inner = trim(line);
  // Cuts off the leading pipe, and the trailing pipe when there is one; tablesOf only passes lines
  // that begin with a pipe.
  inner = inner.substr(1, inner.size() - (inner.back() == '|' ? 2 : 1));
  Row cells;
  std::stringstream in(inner);
  for (std::string cell; std::getline(in, cell, '|');) cells.push_back(cellText(cell));
  // getline drops an empty last field, so a row ending in "||" would lose its empty last cell
  // without this push.
  if (!inner.empty() && inner.back() == '|') cells.push_back("");
  return cells;
}

// Consecutive lines that start with a pipe form one block, and any other line closes it. A block
// becomes a table only if it has at least a header and a separator line.
std::vector<Table> tablesOf(const std::string& text) {
  std::vector<Table> tables;
  std::vector<std::string> block;
  auto flush = [&] {
    if (block.size() >= 2) {
      Table t{splitRow(block[0]), {}};
      // The separator line at index 1 is skipped; data rows start at index 2.
      for (size_t i = 2; i < block.size(); ++i) t.rows.push_back(splitRow(block[i]));
      tables.push_back(std::move(t));
    }
    block.clear();
  };
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (trim(line).starts_with("|"))
      block.push_back(line);
    else
      flush();
  }
  // Closes a table that runs to the end of the text, where no non-table line would otherwise close
  // it.
  flush();
  return tables;
}

const std::vector<Table>& manualTables() {
  // Read and parsed once, on the first call, and shared by every test after that. If the file
  // cannot be read, the text is empty, there are no tables, and each manualTable lookup then
  // fails.
  static const std::vector<Table> tables = [] {
    std::ifstream in(std::string(TACTORA_SOURCE_DIR) + "/docs/manual.md");
    std::stringstream text;
    text << in.rdbuf();
    return tablesOf(text.str());
  }();
  return tables;
}

// The manual's table whose first column is headed `first`; a missing one fails the test.
const Table& manualTable(const std::string& first) {
  for (const Table& t : manualTables())
    if (!t.header.empty() && t.header[0] == first) return t;
  ADD_FAILURE() << "docs/manual.md has no table headed \"" << first << "\"";
  // A static empty table keeps the returned reference valid; it has no rows, so loops over it do
  // nothing and rowWhere finds nothing.
  static const Table none;
  return none;
}

// Returns the first row whose cell in that column equals the value. Rows too short to have the
// column are skipped, and null means no match.
const Row* rowWhere(const Table& t, size_t column, const std::string& value) {
  for (const Row& r : t.rows)
    if (column < r.size() && r[column] == value) return &r;
  return nullptr;
}

// Returns every decimal number in the text, in order. A hyphen counts as a minus sign, so "2-3"
// gives 2 and -3.
std::vector<double> numbersIn(const std::string& text) {
  static const std::regex number(R"(-?\d+(\.\d+)?)");
  std::vector<double> out;
  for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it)
    out.push_back(std::stod(it->str()));
  return out;
}

bool hasWord(const std::string& text, const std::string& word) {
  // The word goes into the pattern unescaped and is bounded by word breaks, so "on" does not match
  // inside "none" or "one".
  return std::regex_search(text, std::regex("\\b" + word + "\\b"));
}

// ---- Actions -------------------------------------------------------------------------------

// The words the manual's code tables use, each defined in its Actions table.
const std::map<std::string, Action>& actionWords() {
  // The lookup is exact and case-sensitive; these words must match the manual's cells letter for
  // letter.
  static const std::map<std::string, Action> words{{"home", Action::Home},
                                                   {"app switcher", Action::AppSwitcher},
                                                   {"sleep", Action::Sleep},
                                                   {"assistant", Action::Assistant},
                                                   {"reachability", Action::Reachability},
                                                   {"screenshot", Action::Screenshot},
                                                   {"nothing", Action::None}};
  return words;
}

// What a gesture does on an unlocked and on a locked phone.
struct Outcome {
  Action unlocked;
  Action locked;
  bool operator==(const Outcome&) const = default;
};

// The manual's word for an action, so that a failure names it.
std::string wordFor(Action a) {
  // A linear reverse lookup; an Action with no word prints as "?".
  for (const auto& [word, action] : actionWords())
    if (action == a) return word;
  return "?";
}

// gtest finds this through argument-dependent lookup and uses it to print an Outcome in failure
// messages.
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << wordFor(o.unlocked);
  if (o.locked != o.unlocked) *os << " when unlocked, " << wordFor(o.locked) << " when locked";
}

Action actionWord(const std::string& word) {
  auto it = actionWords().find(word);
  // An unknown word records a failure and reads as Action::None, so the rest of the table is still
  // parsed.
  if (it == actionWords().end()) {
    ADD_FAILURE() << "\"" << word << "\" is not an action of the manual's Actions table";
    return Action::None;
  }
  return it->second;
}

// "sleep", or "home when unlocked, nothing when locked".
Outcome outcomeOf(const std::string& cell) {
  // regex_match needs the whole cell to fit. "home when unlocked, nothing when locked" gives
  // {Home, None}, and a cell that does not fit, such as "sleep", gives {Sleep, Sleep}.
  static const std::regex byLock("(.+) when unlocked, (.+) when locked");
  std::smatch m;
  if (std::regex_match(cell, m, byLock)) return {actionWord(m[1]), actionWord(m[2])};
  const Action a = actionWord(cell);
  return {a, a};
}

// One gesture's code table: its rows for a missing key, for codes, and for any other code.
struct CodeTable {
  // One row of the table: what the gesture does, and the pane's title for that code, which is
  // empty when the pane offers no such choice.
  struct Entry {
    Outcome outcome;
    std::string paneChoice;
  };
  std::optional<Entry> missing;
  std::map<int32_t, Entry> codes;
  std::optional<Entry> other;

  // No code picks the missing-key row, a listed code picks its own row, and any other code falls
  // to the "any other" row. With codes {1, 2}, a probe of 7 takes the "any other" row. Null means
  // the row that was needed is absent.
  const Entry* forCode(std::optional<int32_t> code) const {
    if (!code) return missing ? &*missing : nullptr;
    auto it = codes.find(*code);
    if (it != codes.end()) return &it->second;
    return other ? &*other : nullptr;
  }
};

CodeTable codeTable(const std::string& key) {
  // A gesture's table is found by a first header of the key followed by " code", e.g.
  // "tactora.double code".
  const Table& t = manualTable(key + " code");
  const size_t action = t.column("Action");
  const size_t choice = t.column("Pane choice");
  CodeTable out;
  for (const Row& r : t.rows) {
    CodeTable::Entry e{outcomeOf(r.at(action)), r.at(choice)};
    if (r[0] == "missing") {
      out.missing = e;
    } else if (r[0] == "any other") {
      out.other = e;
    } else {
      size_t used = 0;
      // stoi accepts a leading number and reports how many characters it used. Checking that count
      // against the cell length flags a cell like "3a".
      const int code = std::stoi(r[0], &used);
      EXPECT_EQ(used, r[0].size()) << key << ": \"" << r[0] << "\" is not a code";
      // emplace refuses a second entry for the same code and keeps the first, so a duplicate row
      // is reported instead of silently replacing it.
      EXPECT_TRUE(out.codes.emplace(code, e).second) << key << ": code " << code << " twice";
    }
  }
  EXPECT_TRUE(out.missing) << key << "'s table has no row for a missing key";
  EXPECT_TRUE(out.other) << key << "'s table has no row for any other code";
  return out;
}

// Every code worth trying: below, inside and above each table, and no key at all.
std::vector<std::optional<int32_t>> probeCodes() {
  // Eleven probes in all: no key, then every code from -1 to 8.
  std::vector<std::optional<int32_t>> codes{std::nullopt};
  for (int32_t c = -1; c <= 8; ++c) codes.push_back(c);
  return codes;
}

std::string describe(std::optional<int32_t> code) {
  return code ? "code " + std::to_string(*code) : std::string("a missing key");
}

TEST(Manual, ActionsTableDefinesExactlyTheWordsTheCodeTablesUse) {
  const Table& t = manualTable("Action");
  std::set<std::string> listed;
  for (const Row& r : t.rows) listed.insert(r[0]);
  std::set<std::string> known;
  for (const auto& [word, action] : actionWords()) known.insert(word);
  // Comparing the sets catches both a listed word the code does not know and a known word the
  // table leaves out.
  EXPECT_EQ(listed, known);
}

// ---- (b) The dispatch tables ---------------------------------------------------------------

struct DispatchCase {
  // The key names the manual's code table; dispatch is the plug-in function that maps an optional
  // code to an Action.
  const char* key;
  Action (*dispatch)(std::optional<int32_t>);
};

// Names the parameter by its key in gtest's output.
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.key; }

class ManualDispatch : public ::testing::TestWithParam<DispatchCase> {};

// The dispatch functions take no lock state, so only the unlocked outcome is checked. Both sides
// are compared as words so that a failure names the actions.
TEST_P(ManualDispatch, EveryCodeDoesWhatTheManualSays) {
  const DispatchCase& c = GetParam();
  const CodeTable table = codeTable(c.key);
  for (std::optional<int32_t> code : probeCodes()) {
    const CodeTable::Entry* e = table.forCode(code);
    // A missing row ends the test at that probe, because there is nothing to compare against.
    ASSERT_NE(e, nullptr) << c.key << ": no row for " << describe(code);
    EXPECT_EQ(wordFor(e->outcome.unlocked), wordFor(c.dispatch(code)))
        << c.key << ", " << describe(code) << ": the manual's action, then the plug-in's";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, ManualDispatch,
    ::testing::Values(DispatchCase{"tactora.double", &tactora::ios9::doubleTapAction},
                      DispatchCase{"tactora.tapandhold", &tactora::ios9::plainHoldAction},
                      DispatchCase{"tactora.onetaphold", &tactora::ios9::tapThenHoldAction}),
    [](const auto& info) {
      // gtest test names allow only letters, digits and underscores, so the dots in the key become
      // underscores.
      std::string name = info.param.key;
      for (char& ch : name)
        if (ch == '.') ch = '_';
      return name;
    });

// A single tap has no table in the code, only a rule: a SpringBoard stand-in counts the home
// presses it makes, with the interface locked or not.
class ManualSingleTap : public testing_support::PluginFixture {
 protected:
  int homePresses = 0;
  // Returned by isUILocked, so each call of singleTap can set the lock state before the plug-in
  // runs.
  bool locked = false;

  void SetUp() override {
    sb.run([&] {
      host::Runtime& rt = sb.runtime();
      host::Class* app = rt.defineClass("SpringBoard", host::objc_getClass("UIApplication"));
      host::defineMethod<void(host::Id)>(
          app, "_menuButtonDown:", [this](host::Id, host::Sel, host::Id) { ++homePresses; });
      host::defineMethod<void(host::Id)>(app,
                                         "_menuButtonUp:", [](host::Id, host::Sel, host::Id) {});
      // Makes one instance of the new SpringBoard class the shared application, so the plug-in's
      // home presses reach _menuButtonDown:.
      host::setSharedApplication(
          sb, host::send<host::Id()>(host::send<host::Id()>(app, host::sels::alloc()),
                                     host::sels::init()));
      host::Class* lsm = rt.defineClass("SBLockScreenManager", host::objc_getClass("NSObject"));
      host::defineMethod<bool()>(lsm, "isUILocked", [this](host::Id, host::Sel) { return locked; });
      host::Id manager = host::send<host::Id()>(host::send<host::Id()>(lsm, host::sels::alloc()),
                                                host::sels::init());
      // sharedInstance is defined on the metaclass, so it works as a class method and always
      // returns the one manager built above.
      host::defineMethod<host::Id()>(lsm->isa(), "sharedInstance",
                                     [manager](host::Id, host::Sel) { return manager; });
    });
  }

  // What performSingleTapAction did with `code` under "tactora.single": home or nothing.
  Action singleTap(std::optional<int32_t> code, bool lockedNow) {
    locked = lockedNow;
    PDict settings;
    // Without a code the dictionary has no key at all, which exercises the manual's missing-key
    // row.
    if (code) settings["tactora.single"] = PValue(int64_t{*code});
    homePresses = 0;
    inPlugin([&] {
      state<tactora::ios9::RuntimeSettings>().keepCopy(host::toObject(PValue(settings)));
      tactora::ios9::performSingleTapAction();
    });
    // More than one press during a single tap would count as a failure.
    EXPECT_LE(homePresses, 1);
    // Only home or nothing can be seen here, so any press maps to Home.
    return homePresses > 0 ? Action::Home : Action::None;
  }
};

TEST_F(ManualSingleTap, EveryCodeDoesWhatTheManualSaysLockedOrNot) {
  const CodeTable table = codeTable("tactora.single");
  for (std::optional<int32_t> code : probeCodes()) {
    const CodeTable::Entry* e = table.forCode(code);
    ASSERT_NE(e, nullptr) << "tactora.single: no row for " << describe(code);
    // Each probe runs twice, unlocked first and then locked, to fill both halves of the Outcome.
    const Outcome actual{singleTap(code, false), singleTap(code, true)};
    EXPECT_EQ(e->outcome, actual) << "tactora.single, " << describe(code)
                                  << ": the manual's action, then the plug-in's";
  }
}

// ---- (a) The pane's resource ---------------------------------------------------------------

struct PaneRow {
  std::string group;  // English text of the group it sits in; empty for an unnamed group
  std::string label;  // English text; empty for a row without one (a slider)
  PDict item;         // the resource's dictionary for the row
};

// Null when the key is absent or when its value is not a string.
const std::string* stringIn(const PDict& d, const char* key) {
  auto it = d.find(key);
  return it == d.end() ? nullptr : it->second.string();
}

// Walks the resource's items in order. A group cell sets the group name and is not itself a row;
// every other dictionary item becomes a row tagged with the last group seen.
std::vector<PaneRow> paneRows() {
  auto parsed = host::parsePlist(std::string(tactora::paneSpecifierResource()));
  EXPECT_TRUE(parsed && parsed->dict()) << "the pane's resource does not parse";
  // A resource that does not parse has already failed the test, so callers just see no rows.
  if (!parsed || !parsed->dict()) return {};
  auto items = parsed->dict()->find("items");
  if (items == parsed->dict()->end() || !items->second.array()) return {};
  std::vector<PaneRow> rows;
  std::string group;
  for (const PValue& v : *items->second.array()) {
    if (!v.dict()) continue;
    const PDict& d = *v.dict();
    const std::string* label = stringIn(d, "label");
    const std::string* cell = stringIn(d, "cell");
    if (cell && *cell == "PSGroupCell") {
      // A group without a label resets the name to empty, so its rows do not inherit the previous
      // group's name.
      group = label ? panetest::english(*label) : "";
      continue;
    }
    rows.push_back({group, label ? panetest::english(*label) : "", d});
  }
  return rows;
}

// Keeps only the rows with a string key, which are the ones that edit a setting.
std::vector<PaneRow> keyRows() {
  std::vector<PaneRow> out;
  for (PaneRow& r : paneRows())
    if (stringIn(r.item, "key")) out.push_back(std::move(r));
  return out;
}

const PValue& property(const PaneRow& r, const char* name) {
  // A static empty value keeps the returned reference valid when the property is absent.
  static const PValue none;
  auto it = r.item.find(name);
  EXPECT_NE(it, r.item.end()) << *stringIn(r.item, "key") << "'s row has no " << name;
  return it == r.item.end() ? none : it->second;
}

// Tests the stored alternative rather than the number, so a real value such as 1.0 is not an
// integer.
bool isInteger(const PValue& v) { return std::holds_alternative<int64_t>(v.storage()); }

// "on"/"off" for a switch's value, the number otherwise.
bool cellShows(const std::string& cell, const PValue& value) {
  // A switch's value matches the word "on" or "off" in the cell.
  if (value.isBool()) return hasWord(cell, host::boolValue(value) ? "on" : "off");
  // For a number, any number in the cell within 1e-9 of the value is enough, so a cell with "0.5
  // (half)" matches 0.5.
  for (double n : numbersIn(cell))
    if (std::abs(n - host::doubleValue(value)) < 1e-9) return true;
  return false;
}

// A list row's choices as the manual writes them: "1: App switcher; 2: Sleep".
std::vector<std::pair<double, std::string>> choicesOf(const std::string& cell) {
  std::vector<std::pair<double, std::string>> out;
  size_t start = 0;
  // The condition uses <= so that an empty cell still gives one empty part and is reported, rather
  // than giving no choices.
  while (start <= cell.size()) {
    size_t end = cell.find("; ", start);
    // When no separator is left, the length is npos, which takes the rest of the cell.
    const std::string part = cell.substr(start, end == std::string::npos ? end : end - start);
    const size_t colon = part.find(": ");
    if (colon == std::string::npos) {
      ADD_FAILURE() << "\"" << part << "\" is not a choice of the form \"CODE: Title\"";
    } else {
      out.emplace_back(std::stod(part.substr(0, colon)), part.substr(colon + 2));
    }
    if (end == std::string::npos) break;
    // Steps past the two characters of "; ".
    start = end + 2;
  }
  return out;
}

// Pairs each validValues entry with the English text of the title at the same index, in the
// resource's order. If either list is missing or their lengths differ, the result is an empty list
// and a failure is recorded.
std::vector<std::pair<double, std::string>> paneChoices(const PaneRow& r) {
  std::vector<std::pair<double, std::string>> out;
  const PValue& values = property(r, "validValues");
  const PValue& titles = property(r, "validTitles");
  if (!values.array() || !titles.array() || values.array()->size() != titles.array()->size()) {
    ADD_FAILURE() << *stringIn(r.item, "key") << ": values and titles do not pair up";
    return out;
  }
  for (size_t i = 0; i < values.array()->size(); ++i)
    out.emplace_back(host::doubleValue((*values.array())[i]),
                     panetest::english(*(*titles.array())[i].string()));
  return out;
}

// Each key the pane edits must be in the keys table; the reverse direction is not checked here.
TEST(Manual, KeysTableHasEveryKeyThePaneEditsWithItsKindAndDefault) {
  const Table& keys = manualTable("Key");
  const size_t type = keys.column("Type");
  const size_t fallback = keys.column("Default");
  const std::vector<PaneRow> rows = keyRows();
  ASSERT_FALSE(rows.empty());
  for (const PaneRow& r : rows) {
    const std::string key = *stringIn(r.item, "key");
    const Row* k = rowWhere(keys, 0, key);
    // The first missing key ends the test.
    ASSERT_NE(k, nullptr) << "the keys table lacks " << key;
    const PValue& value = property(r, "default");
    // The kind comes from the default's stored type: a bool is "boolean", an int64 is "integer",
    // and anything else is "number".
    const std::string kind = value.isBool() ? "boolean" : isInteger(value) ? "integer" : "number";
    // starts_with lets the manual add words after the kind in the Type cell.
    EXPECT_TRUE(k->at(type).starts_with(kind))
        << key << ": the pane stores a " << kind << ", the manual says " << k->at(type);
    EXPECT_TRUE(cellShows(k->at(fallback), value))
        << key << ": the pane shows "
        << (value.isBool() ? (host::boolValue(value) ? "on" : "off")
                           : std::to_string(host::doubleValue(value)))
        << " when unset, the manual's default is \"" << k->at(fallback) << "\"";
  }
}

TEST(Manual, KeysTableHasThePerAppKeysAsThePaneStoresThem) {
  const Table& keys = manualTable("Key");
  bool found = false;
  for (const PaneRow& r : paneRows()) {
    // Only the per-app list row carries this prefix; its key names are built from the prefix, so
    // the table must hold one such full key.
    const std::string* prefix = stringIn(r.item, "ALSettingsKeyPrefix");
    if (!prefix) continue;
    found = true;
    const Row* k = nullptr;
    // Wants a key that begins with the prefix and is longer than it. If several match, the last
    // one is checked.
    for (const Row& row : keys.rows)
      if (row[0].starts_with(*prefix) && row[0] != *prefix) k = &row;
    ASSERT_NE(k, nullptr) << "the keys table has no per-app key starting " << *prefix;
    EXPECT_TRUE(k->at(keys.column("Type")).starts_with("boolean"));
    EXPECT_TRUE(cellShows(k->at(keys.column("Default")), property(r, "ALSettingsDefaultValue")));
  }
  // Guards against the loop passing only because there was nothing to check.
  EXPECT_TRUE(found) << "the pane's resource has no per-app list";
}

// Checks each pane row's group, label, value when unset and choices against the manual, then
// checks that every manual row names a key the pane edits.
TEST(Manual, PaneTableShowsEachRowAsThePaneDoes) {
  const Table& pane = manualTable("Group");
  const size_t rowCol = pane.column("Row");
  const size_t keyCol = pane.column("Key");
  const size_t unset = pane.column("Shows when unset");
  const size_t choices = pane.column("Choices");
  std::set<std::string> paneKeys;
  for (const PaneRow& r : keyRows()) {
    const std::string key = *stringIn(r.item, "key");
    paneKeys.insert(key);
    const Row* m = rowWhere(pane, keyCol, key);
    ASSERT_NE(m, nullptr) << "the pane table lacks the row for " << key;
    EXPECT_EQ(m->at(0), r.group) << key;
    // A row without a label is expected to read "(slider)" in the manual.
    EXPECT_EQ(m->at(rowCol), r.label.empty() ? "(slider)" : r.label) << key;
    const PValue& value = property(r, "default");
    // Only the text up to the first space is checked, so "5 seconds" is read as "5".
    const std::string shown = m->at(unset).substr(0, m->at(unset).find(' '));
    EXPECT_TRUE(cellShows(shown, value)) << key << " shows \"" << m->at(unset) << "\"";
    const std::string cell = *stringIn(r.item, "cell");
    if (cell == "PSSwitchCell") {
      EXPECT_EQ(m->at(choices), "switch") << key;
    } else if (cell == "PSSliderCell") {
      std::ostringstream range;
      // The range is formatted with default stream output, so 10.0 prints as "10" and 0.5 as
      // "0.5"; the manual must use the same form.
      range << "slider from " << host::doubleValue(property(r, "min")) << " to "
            << host::doubleValue(property(r, "max"));
      EXPECT_EQ(m->at(choices), range.str()) << key;
    } else {
      // Compared as ordered lists, so the manual must list the choices in the pane's order.
      EXPECT_EQ(choicesOf(m->at(choices)), paneChoices(r)) << key;
    }
  }
  // The reverse check: a manual row with no matching pane key fails.
  for (const Row& m : pane.rows)
    EXPECT_TRUE(paneKeys.count(m.at(keyCol))) << "the pane edits no key " << m.at(keyCol);
}

// What each action title of the pane means, by its translation key.
const std::map<std::string, Outcome>& titleMeanings() {
  // Keyed by the resource's untranslated title strings. ACTION_HOME_UNLOCKED is the only title
  // whose locked outcome differs from its unlocked one.
  static const std::map<std::string, Outcome> meanings{
      {"ACTION_HOME", {Action::Home, Action::Home}},
      {"ACTION_HOME_UNLOCKED", {Action::Home, Action::None}},
      {"ACTION_APP_SWITCHER", {Action::AppSwitcher, Action::AppSwitcher}},
      {"ACTION_SLEEP", {Action::Sleep, Action::Sleep}},
      {"ACTION_ASSISTANT", {Action::Assistant, Action::Assistant}},
      {"ACTION_REACHABILITY", {Action::Reachability, Action::Reachability}},
      {"ACTION_SCREENSHOT", {Action::Screenshot, Action::Screenshot}},
      {"ACTION_NOTHING", {Action::None, Action::None}}};
  return meanings;
}

class ManualGesturePane : public ::testing::TestWithParam<const char*> {};

TEST_P(ManualGesturePane, ChoicesAreTheCodeTablesRowsAndMeanTheirActions) {
  const std::string key = GetParam();
  const CodeTable table = codeTable(key);
  std::optional<PaneRow> row;
  for (PaneRow& r : keyRows())
    if (*stringIn(r.item, "key") == key) row = r;
  ASSERT_TRUE(row) << "the pane has no row for " << key;

  // The manual's pane choices are the pane's, code for code.
  std::set<std::pair<double, std::string>> manual;
  // Only codes with a pane choice count; a code with an empty choice can be set only outside the
  // pane.
  for (const auto& [code, e] : table.codes)
    if (!e.paneChoice.empty()) manual.emplace(code, e.paneChoice);
  // The missing-key and "any other" rows have no code of their own, so a pane choice on them would
  // be meaningless.
  for (const auto* e : {&table.missing, &table.other})
    EXPECT_TRUE(!*e || (*e)->paneChoice.empty()) << key << ": a choice on a row without a code";
  const auto listed = paneChoices(*row);
  // Compared as sets, so order and repeats are ignored here, unlike in the pane table test.
  EXPECT_EQ(manual, std::set(listed.begin(), listed.end())) << key;

  // Each title means what the manual says its code does.
  const PArray& values = *property(*row, "validValues").array();
  const PArray& titles = *property(*row, "validTitles").array();
  // Bounded by both lengths, so unequal lists, which paneChoices has already reported, cannot run
  // past either end.
  for (size_t i = 0; i < values.size() && i < titles.size(); ++i) {
    const int32_t code = host::intValue(values[i]);
    auto meaning = titleMeanings().find(*titles[i].string());
    ASSERT_NE(meaning, titleMeanings().end()) << "unknown action title " << *titles[i].string();
    const CodeTable::Entry* e = table.forCode(code);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->outcome, meaning->second)
        << key << " code " << code << " is titled " << *titles[i].string();
  }

  // What the pane shows for a missing key is what the phone does without one.
  const CodeTable::Entry* shown = table.forCode(host::intValue(property(*row, "default")));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->outcome, table.missing->outcome) << key;
}

// Unlike ManualDispatch, this suite also covers the single tap, whose row is in the same pane.
INSTANTIATE_TEST_SUITE_P(Gestures, ManualGesturePane,
                         ::testing::Values("tactora.single", "tactora.double", "tactora.tapandhold",
                                           "tactora.onetaphold"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

// The one key whose default differs by place: the manual's first value is SpringBoard's at start,
// its second the one a reload gives, both with no such key in the file.
class ManualIntensity : public testing_support::PluginFixture {};

TEST_F(ManualIntensity, DefaultsAtStartAndAfterAReloadAreThePlugInsOwn) {
  const Table& keys = manualTable("Key");
  const Row* k = rowWhere(keys, 0, "tactora.intensity");
  ASSERT_NE(k, nullptr);
  // The Default cell must hold at least two numbers: the first is the value at start, the second
  // the value after a reload.
  const std::vector<double> n = numbersIn(k->at(keys.column("Default")));
  ASSERT_GE(n.size(), 2u) << "the manual gives no start and reload values";
  // Makes the calls below run in the SpringBoard and image context for the rest of the test.
  host::ContextScope scope(&sb, &image);
  tactora::ios9::RuntimeSettings& settings = state<tactora::ios9::RuntimeSettings>();
  // The start value is read before any file is written, so it comes from loadStartupSettings
  // alone.
  tactora::ios9::loadStartupSettings();
  // Compared exactly, so the manual must write the same decimal value the plug-in uses.
  EXPECT_EQ(settings.vibrationIntensity, n[0]) << "at start";
  // Writes an empty dictionary to the settings path, so the reload reads a file that has no
  // intensity key.
  ASSERT_TRUE(world.root().writeAtomically(tactora::ios9::kSettingsPath,
                                           host::toXmlPlist(PValue(PDict{}))));
  tactora::ios9::reloadSettings();
  EXPECT_EQ(settings.vibrationIntensity, n[1]) << "after a reload";
}

// ---- Timings -------------------------------------------------------------------------------

TEST(Manual, TimingsAreThePlugInsOwn) {
  namespace p = tactora::ios9;
  // Each name is the first cell of a timing row. Nanosecond constants are divided by 1e9 so that
  // every value is in seconds, and the tap window comes from a default-constructed
  // RuntimeSettings.
  const std::map<std::string, double> constants{
      {"Hold", p::kHoldDelay_s},
      {"Tap window", p::RuntimeSettings{}.tapWindow_s},
      {"Passcode-free unlock", p::kUnlockDelay_s},
      {"Control-center veto", p::kControlCenterVeto_ns / 1e9},
      {"Quick-unlock re-arm", p::kRearmDelay_s},
      {"Quick-unlock window", p::kDefaultWindow_s},
      {"Message flag reset", p::kMessageFlagReset_ns / 1e9},
      {"Gatekeld restart", p::kDetectionRestart_ns / 1e9}};
  const Table& t = manualTable("Timing");
  const size_t time = t.column("Time");
  for (const auto& [name, seconds] : constants) {
    const Row* r = rowWhere(t, 0, name);
    ASSERT_NE(r, nullptr) << "the timings table lacks " << name;
    const std::vector<double> n = numbersIn(r->at(time));
    ASSERT_FALSE(n.empty()) << name;
    // Only the first number in the Time cell is compared, so the manual must give seconds first;
    // "0.3 s (300 ms)" reads as 0.3.
    EXPECT_NEAR(n.front(), seconds, 1e-9) << name;
  }
}

}  // namespace
