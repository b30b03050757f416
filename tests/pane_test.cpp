// The Settings app pane on the simulated phone, with the package installed: which rows it shows
// on which phone, the values they show, how a change reaches the settings file and SpringBoard,
// and the resource the rows come from.
#include "prefs/pane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "host/foundation.h"
#include "host/message.h"
#include "host/plist.h"
#include "host/process.h"
#include "host/world.h"
#include "package/package.h"
#include "pane_test_support.h"
#include "sim/settings/preferences.h"
#include "sim/settings_app.h"
#include "sim_test_support.h"
#include "support/installed_phone.h"
#include "temp_root.h"

namespace {

using host::Json;
using host::PArray;
using host::PDict;
using host::PValue;
using Files = std::map<std::string, std::string>;

// Writing any bytes at this path makes the pane count the first probed package as installed; the
// Packages cases show this turns the DISABLED_APPS row from a button cell into a link cell.
constexpr const char* kAppListProbe = "/Library/MobileSubstrate/DynamicLibraries/AppList.dylib";
// Writing any bytes here makes the pane count the second probed package as installed, which hides
// the INSTALL_FLIPSWITCH row in the Packages cases.
constexpr const char* kFlipProbe =
    "/Library/MobileSubstrate/DynamicLibraries/FlipControlCenter.dylib";
// The package's rows post this name after they write. The SpringBoard test below shows that only
// this name makes SpringBoard reload its cached settings.
constexpr const char* kChanged = "tc8_setting_updated";

using panetest::english;

// Parses the package's specifier resource and returns its "items" array. A failed parse, a root
// that is not a dictionary, or a missing or non-array "items" all give an empty array, which the
// resource tests then stop on.
PArray resourceItems() {
  auto parsed = host::parsePlist(std::string(tactora::paneSpecifierResource()));
  if (!parsed || !parsed->dict()) return {};
  auto items = parsed->dict()->find("items");
  return items != parsed->dict()->end() && items->second.array() ? *items->second.array()
                                                                 : PArray{};
}

// A specifier resource of the given items, to stand in for the package's.
std::string resourceOf(PArray items) {
  // Puts the items under a fixed title as an XML plist. Installing this at kPaneSpecifiersPath
  // lets a test choose the exact rows the pane gets.
  return host::toXmlPlist(PValue(PDict{{"title", "Test"}, {"items", std::move(items)}}));
}

// A phone with the package installed; `files` add to or replace the package's files.
std::unique_ptr<simtest::TestDevice> phone(const Files& files = {},
                                           const std::string& version = "9.3.5",
                                           size_t maxPlistBytes = host::kMaxPlistBytes) {
  // Starts from the shared phone config for the given OS version. Passing a smaller maxPlistBytes
  // makes the device and its readers refuse larger property lists; the refused-write tests use 64
  // KiB.
  sim::DeviceConfig config = testing_support::phoneConfig(version);
  config.info.maxPlistBytes = maxPlistBytes;
  config.files = files;
  // The caller owns the returned device, which is built from this config with the package
  // installed.
  return std::make_unique<testing_support::InstalledPhone>(config);
}

// Collects every row whose shown, translated name equals `name`. Returning all matches lets a test
// assert that exactly one variant of a row survived filtering.
std::vector<Json> rowsNamed(const Json& rows, const std::string& name) {
  std::vector<Json> out;
  for (const auto& r : rows)
    if (r.at("name") == name) out.push_back(r);
  return out;
}

// Returns the first row whose "key" equals `key`. Rows without a key, such as group rows, are
// skipped, because at() on them would throw.
std::optional<Json> rowWithKey(const Json& rows, const std::string& key) {
  for (const auto& r : rows)
    if (r.contains("key") && r.at("key") == key) return r;
  return std::nullopt;
}

// Reads the file inside the Preferences process, as the pane's readers do. nullopt means the file
// is absent or did not read as a dictionary, including a file past the device's size limit.
std::optional<PDict> settingsFile(simtest::TestDevice& d) {
  return d->world().process("Preferences")->run([] {
    return host::dictionaryWithContentsOfFile(sim::kSettingsFile);
  });
}

// What the pane posted, in order.
std::vector<std::string> panePosts(simtest::TestDevice& d) {
  // Only posts traced as made by Tactora count, so posts by the Settings app or other processes
  // never show up here.
  std::vector<std::string> names;
  for (const auto& r : d->world().trace().records())
    if (r.op == "CFNotificationCenterPostNotification" && r.by == "Tactora")
      names.push_back(r.args.at("name"));
  return names;
}

// Counts notify_post calls by tactora9 whose name contains "vibrate". The SpringBoard test uses
// this count to see which cached "vibrate" value is in force after each touch.
size_t vibrationRequests(simtest::TestDevice& d) {
  size_t n = 0;
  for (const auto& r : d->world().trace().records())
    if (r.op == "notify_post" && r.by == "tactora9" &&
        r.args.at("name").get<std::string>().find("vibrate") != std::string::npos)
      ++n;
  return n;
}

// One tap: the finger goes down, lifts 0.1 s later, and then 1 s more passes so that any request
// the tap causes is traced before the next count.
void touch(simtest::TestDevice& d) {
  d->fingerDown();
  d.advance(0.1);
  d->fingerUp();
  d.advance(1.0);
}

// A controller of the pane's class made as the Settings app makes one, for the calls that the
// Settings app itself never makes. The pane must have been opened once, which loads its class.
host::Id newController(simtest::TestDevice& d) {
  // Runs in Preferences because opening the pane registers the class in that process only.
  host::Process& prefs = *d->world().process("Preferences");
  return prefs.run([] {
    host::Class* cls = host::objc_getClass("settingListController");
    // A null Id here tells the caller that the pane was never opened; tests assert against it.
    if (!cls) return host::Id{};
    host::Id c = host::send<host::Id()>(cls, host::sels::alloc());
    // bundlePath is set between alloc and init, so init already sees the pane's bundle.
    static_cast<sim::ListControllerObject*>(c)->bundlePath = tactora::kPaneBundlePath;
    return host::send<host::Id()>(c, host::sels::init());
  });
}

// --- Which rows show -----------------------------------------------------------------------

struct PackagesCase {
  // Used as the test-name suffix, both by PrintTo and by the instantiation's name generator.
  const char* name;
  bool appList;
  bool flipControlCenter;
  const char* disabledAppsCell;  // the one "DISABLED_APPS" variant shown
  // Whether the INSTALL_FLIPSWITCH row is expected to show.
  bool installFlipShown;
};
void PrintTo(const PackagesCase& c, std::ostream* os) { *os << c.name; }

class PaneRowsByPackages : public ::testing::TestWithParam<PackagesCase> {};

// Each case installs the probed libraries its flags name. Exactly one DISABLED_APPS row must show,
// with the cell type the case gives.
TEST_P(PaneRowsByPackages, ShowExactlyTheVariantsThatFitThePhone) {
  const PackagesCase& c = GetParam();
  Files files;
  if (c.appList) files[kAppListProbe] = "library";
  if (c.flipControlCenter) files[kFlipProbe] = "library";
  auto d = phone(files);
  const Json rows = (*d)->openPane();
  ASSERT_TRUE(rows.is_array());

  const auto disabledApps = rowsNamed(rows, english("DISABLED_APPS"));
  ASSERT_EQ(disabledApps.size(), 1u) << rows.dump();
  EXPECT_EQ(disabledApps[0].at("cell"), c.disabledAppsCell);
  EXPECT_EQ(rowsNamed(rows, english("INSTALL_FLIPSWITCH")).size(), c.installFlipShown ? 1u : 0u);
  // The untranslated key must never appear as a name, because every shown label passes through the
  // English table first.
  EXPECT_TRUE(rowsNamed(rows, "DISABLED_APPS").empty()) << "names are shown translated";
}

// The cell of DISABLED_APPS follows appList alone, and the install row follows flipControlCenter
// alone. For example, "Both" gives a link cell and no install row.
INSTANTIATE_TEST_SUITE_P(Packages, PaneRowsByPackages,
                         ::testing::Values(PackagesCase{"None", false, false, "PSButtonCell", true},
                                           PackagesCase{"AppList", true, false, "PSLinkCell", true},
                                           PackagesCase{"FlipControlCenter", false, true,
                                                        "PSButtonCell", false},
                                           PackagesCase{"Both", true, true, "PSLinkCell", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The rules go by name and cell type only, so they hold for any resource.
TEST(PaneRows, FilteringGoesByNameAndButtonCellAlone) {
  // The six items mix a translatable footer, an untranslatable footer, two DISABLED_APPS variants,
  // the install row and a label missing from the table.
  const PArray items = {
      PDict{{"cell", "PSGroupCell"}, {"footerText", "ENABLED_FOOTER"}},
      PDict{{"cell", "PSButtonCell"}, {"footerText", "not a key of the table"}},
      PDict{{"cell", "PSButtonCell"}, {"label", "DISABLED_APPS"}},
      PDict{{"cell", "PSSwitchCell"}, {"label", "DISABLED_APPS"}},
      PDict{{"cell", "PSSwitchCell"}, {"label", "INSTALL_FLIPSWITCH"}},
      PDict{{"cell", "PSButtonCell"}, {"label", "SOMETHING_UNTRANSLATED"}},
  };
  // The same resource is checked under both package states, so only the probes differ between
  // passes.
  for (bool installed : {false, true}) {
    SCOPED_TRACE(installed ? "packages installed" : "packages missing");
    Files files{{tactora::kPaneSpecifiersPath, resourceOf(items)}};
    // The chained assignment writes "library" at both probes.
    if (installed) files[kAppListProbe] = files[kFlipProbe] = "library";
    auto d = phone(files);
    const Json rows = (*d)->openPane();
    ASSERT_TRUE(rows.is_array());

    std::vector<std::string> shown;
    for (const auto& r : rows)
      shown.push_back(r.at("name").get<std::string>() + "|" + r.at("cell").get<std::string>());
    // With the packages installed, the button variant of DISABLED_APPS and the install row are
    // dropped. With them missing, the non-button variant is dropped instead. An unknown label
    // shows as it stands, and an unlabelled row shows an empty name.
    const std::vector<std::string> expected =
        installed ? std::vector<std::string>{"|PSGroupCell", "|PSButtonCell",
                                             english("DISABLED_APPS") + "|PSSwitchCell",
                                             "SOMETHING_UNTRANSLATED|PSButtonCell"}
                  : std::vector<std::string>{"|PSGroupCell", "|PSButtonCell",
                                             english("DISABLED_APPS") + "|PSButtonCell",
                                             english("INSTALL_FLIPSWITCH") + "|PSSwitchCell",
                                             "SOMETHING_UNTRANSLATED|PSButtonCell"};
    EXPECT_EQ(shown, expected);
    // Unnamed rows keep their footers, translated where the table has them.
    EXPECT_EQ(rows[0].at("footer"), english("ENABLED_FOOTER"));
    EXPECT_EQ(rows[1].at("footer"), "not a key of the table");
  }
}

// The expected rows are rebuilt straight from the package resource, so this test follows any edit
// to it.
TEST(PaneRows, EveryRowOfTheResourceShowsTranslatedInItsOrder) {
  // With AppList and FlipControlCenter missing only the AppList list row is dropped.
  auto d = phone();
  const Json rows = (*d)->openPane();
  ASSERT_TRUE(rows.is_array());
  std::vector<std::string> expected;
  for (const PValue& item : resourceItems()) {
    const PDict& i = *item.dict();
    auto label = i.find("label");
    auto cell = i.find("cell");
    const std::string name = label == i.end() ? "" : *label->second.string();
    // With no probe present, only the PSButtonCell variant of DISABLED_APPS stays, so every other
    // variant is skipped here.
    if (name == "DISABLED_APPS" && *cell->second.string() != "PSButtonCell") continue;
    auto footer = i.find("footerText");
    expected.push_back((name.empty() ? "" : english(name)) + "|" +
                       (footer == i.end() ? "" : english(*footer->second.string())));
  }
  std::vector<std::string> shown;
  for (const auto& r : rows)
    shown.push_back(r.at("name").get<std::string>() + "|" + r.value("footer", std::string()));
  EXPECT_EQ(shown, expected);
}

// A package installed while the pane is open changes nothing until it is opened anew.
TEST(PaneRows, AreBuiltOncePerController) {
  // The first openPane loads and registers the controller class, which newController needs.
  auto d = phone();
  ASSERT_TRUE((*d)->openPane().is_array());
  host::Id controller = newController(*d);
  ASSERT_NE(controller, nullptr);
  host::Process& prefs = *(*d)->world().process("Preferences");
  // Reads the cell types of the DISABLED_APPS rows by messaging the rows array directly, because
  // this controller is never shown.
  auto disabledAppsCells = [&](host::Id rows) {
    std::vector<int64_t> cells;
    const uint64_t n = host::send<uint64_t()>(rows, host::sel("count"));
    for (uint64_t i = 0; i < n; ++i) {
      host::Id row = host::send<host::Id(uint64_t)>(rows, host::sel("objectAtIndex:"), i);
      if (panetest::text(host::send<host::Id()>(row, host::sel("name"))) ==
          english("DISABLED_APPS"))
        cells.push_back(host::send<long()>(row, host::sel("cellType")));
    }
    return cells;
  };

  // The probe is written between two "specifiers" calls on one controller. The second call must
  // return the same object, still holding the button cell, which shows that the rows are cached
  // per controller.
  prefs.run([&] {
    host::Id first = host::send<host::Id()>(controller, host::sel("specifiers"));
    ASSERT_TRUE((*d)->world().root().writeAtomically(kAppListProbe, "library"));
    host::Id again = host::send<host::Id()>(controller, host::sel("specifiers"));
    EXPECT_EQ(again, first);
    EXPECT_EQ(disabledAppsCells(again), std::vector<int64_t>{sim::kButtonCell});
  });
  // A new open builds a new controller and so picks up the link cell. paneShown counts both
  // openPane calls; newController adds none.
  const Json reopened = (*d)->openPane();
  const auto disabledApps = rowsNamed(reopened, english("DISABLED_APPS"));
  ASSERT_EQ(disabledApps.size(), 1u);
  EXPECT_EQ(disabledApps[0].at("cell"), "PSLinkCell");
  EXPECT_EQ(d->count("paneShown"), 2u);
}

// --- The resource ---------------------------------------------------------------------------

// Every key of the settings file, the kind of value the plug-ins read from it, and what they do
// while it is absent.
struct FileKey {
  // The value the plug-ins use while the key is absent. Each row's "default" must equal it, so the
  // pane shows what takes effect.
  const char* key;
  bool boolean;
  PValue absent;
};
const std::vector<FileKey>& fileKeys() {
  // Thirteen keys: booleans appear as switches, and numbers as lists or sliders.
  static const std::vector<FileKey> keys = {
      {"tactora_enabled", true, true},    {"vibrate", true, true},
      {"tactora.intensity", false, 60.0}, {"override_vibrate", false, 1},
      {"quickunlock", true, false},       {"quickwake", true, false},
      {"tactora.qu.time", false, 7200.0}, {"passcode_unlock", true, true},
      {"doubletap.slider", false, 0.2},   {"tactora.single", false, 1},
      {"tactora.double", false, 6},       {"tactora.tapandhold", false, 1},
      {"tactora.onetaphold", false, 2},
  };
  return keys;
}

// Each key must have exactly one row, posting kChanged, with a switch cell only for booleans and a
// default of the matching kind and value. After that, every keyed row must belong to this table.
TEST(PaneResource, EachFileKeyHasOneRowStoringItsKindAndAnnouncingTheChange) {
  const PArray items = resourceItems();
  ASSERT_FALSE(items.empty());
  for (const FileKey& k : fileKeys()) {
    SCOPED_TRACE(k.key);
    std::vector<PDict> rows;
    for (const PValue& item : items) {
      auto key = item.dict()->find("key");
      if (key != item.dict()->end() && key->second == PValue(k.key)) rows.push_back(*item.dict());
    }
    ASSERT_EQ(rows.size(), 1u);
    const PDict& row = rows[0];
    EXPECT_EQ(row.at("PostNotification"), PValue(kChanged));
    // A switch stores a boolean; lists and sliders store numbers.
    EXPECT_EQ(row.at("cell") == PValue("PSSwitchCell"), k.boolean);
    const PValue& shownDefault = row.at("default");
    EXPECT_EQ(k.boolean ? shownDefault.isBool() : shownDefault.isNumber(), true);
    // doubleValue lets booleans and numbers compare alike. For example, a default of true against
    // an absent value of true gives 1.0 == 1.0.
    EXPECT_DOUBLE_EQ(host::doubleValue(shownDefault), host::doubleValue(k.absent));
    if (auto values = row.find("validValues"); values != row.end()) {
      for (const PValue& v : *values->second.array()) EXPECT_TRUE(v.isNumber());
    }
  }
  // Nothing else writes through the pane.
  for (const PValue& item : items) {
    auto key = item.dict()->find("key");
    if (key == item.dict()->end()) continue;
    const std::string& name = *key->second.string();
    EXPECT_TRUE(std::any_of(fileKeys().begin(), fileKeys().end(), [&](const FileKey& k) {
      return name == k.key;
    })) << name;
  }
}

// Each gesture numbers its actions its own way; its list offers exactly those codes.
TEST(PaneResource, ActionListsOfferEachGesturesOwnCodes) {
  // Maps each gesture's codes to translation keys. One action can carry different codes:
  // ACTION_SLEEP is 2 for tactora.double but 3 for tactora.tapandhold.
  const std::map<std::string, std::map<std::string, std::string>> actions = {
      {"tactora.single", {{"1", "ACTION_HOME"}, {"2", "ACTION_HOME_UNLOCKED"}}},
      {"tactora.double",
       {{"1", "ACTION_APP_SWITCHER"},
        {"2", "ACTION_SLEEP"},
        {"3", "ACTION_ASSISTANT"},
        {"4", "ACTION_HOME"},
        {"5", "ACTION_NOTHING"},
        {"6", "ACTION_REACHABILITY"}}},
      {"tactora.tapandhold",
       {{"1", "ACTION_APP_SWITCHER"},
        {"2", "ACTION_ASSISTANT"},
        {"3", "ACTION_SLEEP"},
        {"4", "ACTION_HOME"},
        {"5", "ACTION_NOTHING"},
        {"6", "ACTION_REACHABILITY"}}},
      {"tactora.onetaphold",
       {{"1", "ACTION_APP_SWITCHER"},
        {"2", "ACTION_SLEEP"},
        {"3", "ACTION_ASSISTANT"},
        {"4", "ACTION_REACHABILITY"},
        {"5", "ACTION_NOTHING"},
        {"6", "ACTION_SCREENSHOT"}}},
  };
  auto d = phone();
  const Json rows = (*d)->openPane();
  for (const auto& [key, codes] : actions) {
    SCOPED_TRACE(key);
    auto row = rowWithKey(rows, key);
    ASSERT_TRUE(row.has_value());
    Json expected = Json::object();
    for (const auto& [code, action] : codes) expected[code] = english(action);
    // The titles are compared as a whole JSON object keyed by code strings, so an extra, missing
    // or renumbered code fails.
    EXPECT_EQ(row->at("titles"), expected);
  }
}

// --- Values shown ---------------------------------------------------------------------------

struct ShownCase {
  // Used as the test-name suffix.
  const char* name;
  std::optional<std::string> file;  // bytes of the settings file; none: no file
  const char* key;
  // The value the row is expected to show, compared as JSON, so 0 and false differ.
  Json value;
  std::optional<std::string> titleKey;  // the translation key of the title shown, if any
};
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class PaneValues : public ::testing::TestWithParam<ShownCase> {};

// The settings file is installed only when the case gives bytes. The title is checked only for
// choice rows, whose titleKey is set.
TEST_P(PaneValues, ComeFromTheFileElseFromTheRowsDefault) {
  const ShownCase& c = GetParam();
  Files files;
  if (c.file) files[sim::kSettingsFile] = *c.file;
  auto d = phone(files);
  const Json rows = (*d)->openPane();
  auto row = rowWithKey(rows, c.key);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->at("value"), c.value);
  if (c.titleKey) {
    EXPECT_EQ(row->at("title"), english(*c.titleKey));
  }
}

// Builds an XML plist from one dictionary, for the cases and writes below.
std::string xml(PDict d) { return host::toXmlPlist(PValue(std::move(d))); }

// "StoredAsItIs" shows integer 0 for a boolean row, so stored values are not converted to the
// row's kind. An unreadable file or a non-dictionary root falls back to the row defaults 60.0 and
// 0.2. Choice 3 of tactora.double shows ACTION_ASSISTANT.
INSTANTIATE_TEST_SUITE_P(
    Files, PaneValues,
    ::testing::Values(
        ShownCase{"FalseBeatsATrueDefault", xml({{"vibrate", false}}), "vibrate", false, {}},
        ShownCase{"FalseInABinaryFile",
                  host::toBinaryPlist(PValue(PDict{{"tactora_enabled", false}})),
                  "tactora_enabled",
                  false,
                  {}},
        ShownCase{"TrueBeatsAFalseDefault", xml({{"quickwake", true}}), "quickwake", true, {}},
        ShownCase{"StoredAsItIs", xml({{"vibrate", 0}}), "vibrate", 0, {}},
        ShownCase{"AbsentKey", xml({{"quickwake", true}}), "vibrate", true, {}},
        ShownCase{"NoFile", std::nullopt, "passcode_unlock", true, {}},
        ShownCase{
            "UnreadableFile", std::string("not a property list"), "tactora.intensity", 60.0, {}},
        ShownCase{"RootNotADictionary",
                  host::toXmlPlist(PValue(PArray{PValue(1)})),
                  "doubletap.slider",
                  0.2,
                  {}},
        ShownCase{"ChoiceWithItsTitle", xml({{"tactora.double", 3}}), "tactora.double", 3,
                  std::string("ACTION_ASSISTANT")},
        ShownCase{"DefaultChoiceWithItsTitle", std::nullopt, "tactora.onetaphold", 2,
                  std::string("ACTION_SLEEP")}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Changes --------------------------------------------------------------------------------

TEST(PaneWrites, OneKeyChangesInAnXmlFileAndEveryOtherKeySurvives) {
  // Along with two of the package's keys, the file holds a per-app key and an unrelated key, and
  // every one of them must survive the write.
  const PDict before{{"vibrate", false},
                     {"tactora.double", 2},
                     {"TC-com.apple.mobilesafari", true},
                     {"someone.elses", "text"}};
  // The file starts out binary, so that the format written back can be checked.
  auto d = phone({{sim::kSettingsFile, host::toBinaryPlist(PValue(before))}});
  (*d)->paneSet("tactora.double", 4, kChanged);

  PDict expected = before;
  // Only tactora.double changes, from 2 to 4.
  expected["tactora.double"] = 4;
  EXPECT_EQ(settingsFile(*d), expected);
  auto bytes = (*d)->world().root().read(sim::kSettingsFile);
  ASSERT_TRUE(bytes.has_value());
  // rfind at position 0 checks that the file now begins with an XML declaration, so the pane
  // writes XML whatever format it read.
  EXPECT_EQ(bytes->rfind("<?xml", 0), 0u) << *bytes;
  // The pane wrote it, not the Settings app.
  size_t paneWrites = 0;
  // Every atomic write in the trace must be the pane's, and exactly one must happen for one
  // change.
  for (const auto& r : (*d)->world().trace().records())
    if (r.op == "writeToFile:atomically:") {
      EXPECT_EQ(r.by, "Tactora");
      EXPECT_EQ(r.args.at("atomically"), true);
      ++paneWrites;
    }
  EXPECT_EQ(paneWrites, 1u);
}

TEST(PaneWrites, EachChangeStartsFromTheFileAsItIsNow) {
  // The first change creates the file with "vibrate" alone.
  auto d = phone();
  (*d)->paneSet("vibrate", false, kChanged);
  // Another editor changes the file while the pane stays open.
  ASSERT_TRUE((*d)->world().root().writeAtomically(
      sim::kSettingsFile, xml({{"vibrate", false}, {"TC-com.apple.mobilesafari", true}})));
  (*d)->paneSet("quickwake", true, kChanged);
  // The second change must merge into the file as the other editor left it, keeping the per-app
  // key rather than rewriting the pane's earlier copy.
  EXPECT_EQ(settingsFile(*d),
            (PDict{{"vibrate", false}, {"TC-com.apple.mobilesafari", true}, {"quickwake", true}}));
  // Both paneSet calls go through the one open pane, so paneShown stays at 1.
  EXPECT_EQ(d->count("paneShown"), 1u) << "the pane stays open";
}

TEST(PaneWrites, AFileThatDoesNotReadIsReplacedByTheChangedKeyAlone) {
  // Every reader already takes such a file for an empty one; the change makes it readable again.
  auto d = phone({{sim::kSettingsFile, "<?xml version=\"1.0\"?><plist><dict><key>vibrate</key>"}});
  (*d)->paneSet("tactora.double", 4, kChanged);
  // The truncated XML reads as no dictionary, so the new file holds the changed key and nothing
  // else.
  EXPECT_EQ(settingsFile(*d), (PDict{{"tactora.double", 4}}));
}

// Describes one write the pane must refuse.
struct RefusedCase {
  const char* name;
  std::string (*file)();  // the settings file's bytes, built by the test that uses them
  // The key the refused change writes.
  const char* key;
  PValue value;
  // The error name the failed write is expected to record in the trace.
  const char* error;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// The devices of these tests take property lists of at most 64 KiB, so that a file past the
// limit is kilobytes, not megabytes.
constexpr size_t kSmallPlistLimit = size_t{64} << 10;

// A 16 KiB file the readers take, whose one long text is kept in a CDATA section: written back,
// each '&' takes five bytes and the file would be 80 KiB, past the device's limit.
std::string largeSettings() {
  // The CDATA holds 16384 '&' characters (65536 / 4). Written back with each '&' escaped to five
  // bytes, that text alone comes to 81920 bytes, past 65536.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
         "<key>vibrate</key><true/><key>TC-note</key><string><![CDATA[" +
         std::string(kSmallPlistLimit / 4, '&') + "]]></string></dict></plist>\n";
}
// A small file holding one key in binary form.
std::string binarySettings() { return host::toBinaryPlist(PValue(PDict{{"vibrate", true}})); }
// The same one-key file as XML.
std::string xmlSettings() { return xml({{"vibrate", true}}); }

// The device's limit is the readers' limit too: a file past it reads as no file at all, on
// that device only.
TEST(PaneRefusedWrites, AFilePastTheDevicesLimitReadsAsNone) {
  // Inserting 65536 more '&' characters inside the CDATA pushes the file past the small limit. The
  // same bytes read as nothing on the small-limit device and as a dictionary on a default device.
  std::string bytes = largeSettings();
  bytes.insert(bytes.find("]]>"), kSmallPlistLimit, '&');
  ASSERT_GT(bytes.size(), kSmallPlistLimit);
  EXPECT_EQ(settingsFile(*phone({{sim::kSettingsFile, bytes}}, "9.3.5", kSmallPlistLimit)),
            std::nullopt);
  EXPECT_NE(settingsFile(*phone({{sim::kSettingsFile, bytes}})), std::nullopt);
}

class PaneRefusedWrites : public ::testing::TestWithParam<RefusedCase> {};

// A file the readers would refuse is never written: it would read as no file at all, and the
// next change would start from an empty dictionary.
TEST_P(PaneRefusedWrites, LeaveTheFilePostNothingAndSaySo) {
  const RefusedCase& c = GetParam();
  const std::string bytes = c.file();
  // The file must be under the limit and must read, so that only the write is refused.
  ASSERT_LT(bytes.size(), kSmallPlistLimit);
  auto d = phone({{sim::kSettingsFile, bytes}}, "9.3.5", kSmallPlistLimit);
  const auto before = settingsFile(*d);
  ASSERT_TRUE(before.has_value());
  (*d)->paneSet(c.key, c.value, kChanged);

  // A byte-for-byte match, so even a rewrite to the same content in another format would fail
  // here.
  EXPECT_EQ((*d)->world().root().read(sim::kSettingsFile), bytes);
  EXPECT_TRUE(panePosts(*d).empty());
  size_t writes = 0;
  for (const auto& r : (*d)->world().trace().records())
    if (r.op == "writeToFile:atomically:") {
      EXPECT_EQ(r.by, "Tactora");
      // The one attempt is traced as failed, with the case's error name.
      EXPECT_EQ(r.args.at("ok"), false);
      EXPECT_EQ(r.args.at("error"), c.error);
      ++writes;
    }
  EXPECT_EQ(writes, 1u);
  EXPECT_EQ(settingsFile(*d), before) << "every key is still there";
  // Exactly one alert shows for the refused change.
  EXPECT_EQ(d->count("alertShown"), 1u) << "the user sees that the change was refused";
  // A change that can be written still goes through afterwards, from the same file.
  if (std::string(c.error) == "invalidText") {
    (*d)->paneSet(c.key, PValue("plain"), kChanged);
    PDict expected = *before;
    expected[c.key] = "plain";
    EXPECT_EQ(settingsFile(*d), expected);
    EXPECT_EQ(panePosts(*d), std::vector<std::string>{kChanged});
  }
}

// The NUL case builds a std::string with an explicit length of 3, so the embedded NUL is kept.
// TooLargeAsXml sets "vibrate" on largeSettings, whose escaped output passes the limit.
INSTANTIATE_TEST_SUITE_P(Values, PaneRefusedWrites,
                         ::testing::Values(RefusedCase{"NulInText", binarySettings, "TC-name",
                                                       PValue(std::string("a\0b", 3)),
                                                       "invalidText"},
                                           RefusedCase{"LoneSurrogate", xmlSettings, "TC-name",
                                                       PValue("\xED\xB0\x80"), "invalidText"},
                                           RefusedCase{"TooLargeAsXml", largeSettings, "vibrate",
                                                       PValue(false), "tooLarge"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Files every reader takes stay writable: a change to one is saved with every key it held.
// Text XML 1.0 does not allow, and the deepest nesting a binary file may hold, are both taken.
struct StoredCase {
  // Used as the test-name suffix.
  const char* name;
  std::string file;
  // The dictionary the file must parse to; the test asserts this before any change.
  PDict held;
};
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

// "leaf" counts as one level, and each pass of the loop wraps it in one more array. So levels 1
// gives "leaf" and levels 3 gives [["leaf"]].
PValue nestedArrays(size_t levels) {
  PValue v = "leaf";
  for (size_t i = 1; i < levels; ++i) v = PArray{v};
  return v;
}

class PaneStoredFiles : public ::testing::TestWithParam<StoredCase> {};

// Setting "vibrate" must keep every held key, post the change once and show no alert.
TEST_P(PaneStoredFiles, ThatEveryReaderTakesStayWritable) {
  const StoredCase& c = GetParam();
  ASSERT_EQ(host::parsePlist(c.file), PValue(c.held)) << "the readers take the file";
  auto d = phone({{sim::kSettingsFile, c.file}});
  (*d)->paneSet("vibrate", false, kChanged);
  PDict expected = c.held;
  expected["vibrate"] = false;
  EXPECT_EQ(settingsFile(*d), expected);
  EXPECT_EQ(panePosts(*d), std::vector<std::string>{kChanged});
  EXPECT_EQ(d->count("alertShown"), 0u);
}

// Each file is built in the format its name gives, and the parse assertion checks that the readers
// take it before the change.
INSTANTIATE_TEST_SUITE_P(
    Files, PaneStoredFiles,
    ::testing::Values(
        StoredCase{"ControlCharacterInAnXmlKey",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                   "<key>TC-a\x01</key><true/></dict></plist>\n",
                   {{"TC-a\x01", true}}},
        StoredCase{"NoncharacterInABinaryValue",
                   host::toBinaryPlist(PValue(PDict{{"TC-note", "\xEF\xBF\xBE"}})),
                   {{"TC-note", "\xEF\xBF\xBE"}}},
        StoredCase{"DeepestBinaryNesting",
                   host::toBinaryPlist(PValue(PDict{{"TC-deep", nestedArrays(255)}})),
                   {{"TC-deep", nestedArrays(255)}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Used as the test-name suffix.
struct NotificationCase {
  const char* name;
  const char* key;
  // The notification name the Settings app passes with the change.
  const char* notification;
  std::vector<std::string> posted;
};
void PrintTo(const NotificationCase& c, std::ostream* os) { *os << c.name; }

class PaneNotifications : public ::testing::TestWithParam<NotificationCase> {};

// The Settings app's notification argument stands for the row's "PostNotification"; a key no row
// edits goes through a row made for it.
TEST_P(PaneNotifications, TheRowsNotificationIsPostedAfterTheWrite) {
  // Each case writes true for the key into an empty phone, so the file must hold that key alone
  // afterwards.
  const NotificationCase& c = GetParam();
  auto d = phone();
  (*d)->paneSet(c.key, true, c.notification);
  EXPECT_EQ(settingsFile(*d), (PDict{{c.key, true}}));
  EXPECT_EQ(panePosts(*d), c.posted);
  const auto ops = d->opsSince(0);
  // std::find gives each op's first position. Comparing the two iterators checks that the write
  // came before the post.
  const auto write = std::find(ops.begin(), ops.end(), "writeToFile:atomically:");
  const auto post = std::find(ops.begin(), ops.end(), "CFNotificationCenterPostNotification");
  // Without a post, `post` would be ops.end(), so the order is checked only when a post is
  // expected.
  if (!c.posted.empty()) {
    EXPECT_LT(write, post);
  }
}

// An empty name posts nothing but still writes the file. "PerAppKey" shows that a key no row edits
// still posts the name it was given.
INSTANTIATE_TEST_SUITE_P(
    Notifications, PaneNotifications,
    ::testing::Values(
        NotificationCase{"RowsOwn", "quickwake", kChanged, {kChanged}},
        NotificationCase{"Other", "quickwake", "com.example.other", {"com.example.other"}},
        NotificationCase{"Silent", "quickwake", "", {}},
        NotificationCase{"PerAppKey", "TC-com.apple.mobilesafari", kChanged, {kChanged}},
        NotificationCase{"PerAppKeySilent", "TC-com.apple.mobilesafari", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only "tc8_setting_updated" makes SpringBoard reload its cached settings.
TEST(PaneWrites, ARowAnnouncingAnotherNameLeavesSpringBoardsCachedValues) {
  // Two rows: "vibrate" posts another name, and "quickwake" posts kChanged.
  const PArray items = {PDict{{"cell", "PSSwitchCell"},
                              {"label", "VIBRATE"},
                              {"key", "vibrate"},
                              {"default", true},
                              {"PostNotification", "com.example.other"}},
                        PDict{{"cell", "PSSwitchCell"},
                              {"label", "QUICK_WAKE"},
                              {"key", "quickwake"},
                              {"default", false},
                              {"PostNotification", kChanged}}};
  auto d = phone({{tactora::kPaneSpecifiersPath, resourceOf(items)}});
  // With the default "vibrate" of true, one touch gives one vibration request.
  touch(*d);
  // This first count is asserted so that the later counts start from a known 1.
  ASSERT_EQ(vibrationRequests(*d), 1u);

  (*d)->paneSet("vibrate", false, "com.example.other");
  // The file changes, but the other name does not make SpringBoard reload, so its cached true
  // still applies at the next touch.
  EXPECT_EQ(settingsFile(*d), (PDict{{"vibrate", false}}));
  EXPECT_EQ(panePosts(*d), std::vector<std::string>{"com.example.other"});
  touch(*d);
  EXPECT_EQ(vibrationRequests(*d), 2u) << "SpringBoard still vibrates";

  (*d)->paneSet("quickwake", false, kChanged);
  // kChanged makes SpringBoard reload every key, including "vibrate" as false, so this touch asks
  // for no vibration.
  touch(*d);
  EXPECT_EQ(vibrationRequests(*d), 2u) << "the reload took the change";
}

// Used as the test-name suffix.
struct NothingCase {
  const char* name;
  // Whether the specifier built in the test carries a "key" property.
  bool rowHasKey;
  // Whether setPreferenceValue:specifier: receives a value object.
  bool valueGiven;
};
void PrintTo(const NothingCase& c, std::ostream* os) { *os << c.name; }

class PaneSetNothing : public ::testing::TestWithParam<NothingCase> {};

TEST_P(PaneSetNothing, WithoutAKeyOrAValueNothingIsWrittenOrPosted) {
  const NothingCase& c = GetParam();
  // The file starts with "vibrate" true, so any write would show up in the final check.
  auto d = phone({{sim::kSettingsFile, xml({{"vibrate", true}})}});
  ASSERT_TRUE((*d)->openPane().is_array());
  // A separate controller is made because these calls come straight to the pane, not through the
  // Settings app.
  host::Id controller = newController(*d);
  ASSERT_NE(controller, nullptr);
  // Marks the trace, so that only ops after the direct call are checked.
  const size_t before = d->traceSize();
  (*d)->world().process("Preferences")->run([&] {
    PDict properties{{"PostNotification", kChanged}};
    if (c.rowHasKey) properties["key"] = "vibrate";
    // The specifier always carries kChanged, so a missing post can only come from the missing key
    // or value.
    host::Id row = sim::makeSpecifier("VIBRATE", sim::kSwitchCell, properties, controller);
    // Passing nullptr gives the call no value at all.
    host::Id value = c.valueGiven ? host::toObject(PValue(false)) : nullptr;
    host::send<void(host::Id, host::Id)>(controller, host::sel("setPreferenceValue:specifier:"),
                                         value, row);
  });
  (*d)->runUntil((*d)->now_ns());
  EXPECT_EQ(d->opsSince(before), std::vector<std::string>{});
  EXPECT_EQ(settingsFile(*d), (PDict{{"vibrate", true}}));
}

INSTANTIATE_TEST_SUITE_P(Rows, PaneSetNothing,
                         ::testing::Values(NothingCase{"NoKey", false, true},
                                           NothingCase{"NoValue", true, false},
                                           NothingCase{"Neither", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The Settings app -----------------------------------------------------------------------

TEST(PaneSettingsApp, WithoutThePaneTheSettingsAppWritesTheFileItself) {
  // Replacing the pane's entry file with text that is not a property list leaves the Settings app
  // with no pane, so openPane returns null.
  auto d = phone({{tactora::kPaneEntryPath, "no entry"}});
  EXPECT_TRUE((*d)->openPane().is_null());
  (*d)->paneSet("vibrate", false, kChanged);
  // The Settings app's own write still stores the change.
  EXPECT_EQ(settingsFile(*d), (PDict{{"vibrate", false}}));
  EXPECT_EQ(d->count("paneShown"), 0u);
  // No op in the trace is the pane's, and any post carries the name passed in.
  for (const auto& r : (*d)->world().trace().records()) {
    EXPECT_NE(r.by, "Tactora") << r.op;
    if (r.op == "CFNotificationCenterPostNotification") {
      EXPECT_EQ(r.args.at("name"), kChanged);
    }
  }
}

TEST(PaneSettingsApp, OpensThePaneAfreshEachTimeFromOneLoadedImage) {
  auto d = phone();
  // Two opens must produce identical rows.
  const Json first = (*d)->openPane();
  const Json second = (*d)->openPane();
  EXPECT_EQ(first, second);
  EXPECT_EQ(d->count("paneShown"), 2u);
  // The Tactora image must load only once, and only in Preferences, across both opens.
  size_t loads = 0;
  for (const auto& r : d->records("imageLoaded"))
    if (r.args.at("image") == "Tactora") {
      EXPECT_EQ(r.proc, "Preferences");
      ++loads;
    }
  EXPECT_EQ(loads, 1u);
  const auto shown = d->records("paneShown");
  // The last paneShown record carries the rows of the second open.
  EXPECT_EQ(shown.back().args.at("rows"), second);
}

// --- The runtime's two-step classes, which the pane defines its controller with ------------

TEST(PaneRuntime, AnAllocatedClassIsFoundByNameOnlyOnceRegistered) {
  testing_support::TempRoot root;
  // A bare world with one process, without a phone, so only the runtime's class calls are
  // exercised.
  host::World world{host::DeviceInfo{}, root.path()};
  host::Process& proc = world.addProcess("Preferences", "com.apple.Preferences");
  proc.run([&] {
    host::Class* base = host::objc_getClass("NSObject");
    // The ivar is added to NSObject, so the subclass must inherit it through
    // class_getInstanceVariable.
    base->addIvar<host::Id>("_kept");
    host::Class* cls = host::objc_allocateClassPair(base, "Pane", 0);
    ASSERT_NE(cls, nullptr);
    // An allocated but unregistered class is not found by name, yet its name is already reserved,
    // as are the names of existing classes.
    EXPECT_EQ(host::objc_getClass("Pane"), nullptr);
    EXPECT_EQ(host::objc_allocateClassPair(base, "Pane", 0), nullptr) << "the name is taken";
    EXPECT_EQ(host::objc_allocateClassPair(base, "NSObject", 0), nullptr);
    // The type encoding declares a 64-bit integer return with the usual self and selector
    // arguments.
    host::class_addMethod(cls, host::sel("answer"),
                          host::makeImp<int64_t()>([](host::Id, host::Sel) { return int64_t{42}; }),
                          "q@:");
    host::objc_registerClassPair(cls);
    ASSERT_EQ(host::objc_getClass("Pane"), cls);
    host::Id obj = host::send<host::Id()>(host::send<host::Id()>(cls, host::sels::alloc()),
                                          host::sels::init());
    EXPECT_EQ(host::send<int64_t()>(obj, host::sel("answer")), 42);
    // A new object's inherited object ivar starts out null.
    EXPECT_EQ(host::ivarRef<host::Id>(obj, host::class_getInstanceVariable(cls, "_kept")), nullptr);
    host::objc_registerClassPair(cls);  // registering twice changes nothing
    EXPECT_EQ(host::objc_getClass("Pane"), cls);
  });
}

}  // namespace
