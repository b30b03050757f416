// The pane's rows that leave the settings, on the simulated phone with the package installed:
// following the makers through the first Twitter app installed, the AppList install alert and
// its dismissal, the Cydia and product pages, the share sheet; and the Settings app's side of
// them (links, alerts, the sheet) with the scenario words that drive it.
#include <gtest/gtest.h>
#include <ios/dispatch.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/foundation.h"
#include "host/message.h"
#include "host/plist.h"
#include "host/process.h"
#include "host/world.h"
#include "package/package.h"
#include "pane_test_support.h"
#include "prefs/pane.h"
#include "sim/scenario/runner.h"
#include "sim/scenario/scenario.h"
#include "sim/settings/preferences.h"
#include "sim_test_support.h"
#include "support/installed_phone.h"

namespace {

using host::Id;
using host::Json;
using host::PArray;
using host::PDict;
using host::PValue;

// The only item the share sheet carries; the Share cases expect exactly this one string under
// "items".
constexpr const char* kShareText =
    "I'm loving Tactora by @brindleFox! Give your iPhone home button a break! Check it out on "
    "Cydia!";
// Excluded from the share sheet only when the device offers the AirDrop activity, as the
// WithoutAirDrop cases show.
constexpr const char* kAirDrop = "com.apple.UIKit.activity.AirDrop";
// Excluded from the share sheet in every Share case, with or without AirDrop.
constexpr const char* kCopy = "com.apple.UIKit.activity.CopyToPasteboard";
// The page that the install alert's second button opens. DismissalHandler and InstallAnswer both
// expect this exact link.
constexpr const char* kAppListPage = "cydia://package/applist";

using panetest::english;

using Files = std::map<std::string, std::string>;

// A phone with the package installed, the apps that take `schemes` and `files` added to or
// replacing the package's.
std::unique_ptr<simtest::TestDevice> phone(const std::vector<std::string>& schemes = {},
                                           const Files& files = {}, bool airDrop = true,
                                           std::optional<long> idiom = 0) {
  // Starts from the shared installed-phone config and overrides four fields. Idiom 0 is the phone
  // case and 1 the pad case; only the pad gets a popover in the Share cases.
  sim::DeviceConfig config = testing_support::phoneConfig();
  config.files = files;
  config.urlSchemes = schemes;
  config.airDropActivity = airDrop;
  config.info.idiom = idiom;
  // The caller reaches the device through (*d)-> and the recorded events through d->.
  return std::make_unique<testing_support::InstalledPhone>(config);
}

// The links the pane asked to open, in order.
std::vector<std::string> linksAsked(simtest::TestDevice& d) {
  // Only openURL: calls traced in the world count, in trace order. Calls made from the test's own
  // code are not traced, so SettingsLinks sees none here.
  std::vector<std::string> out;
  for (const auto& r : d->world().trace().records())
    if (r.op == "openURL:") {
      // Every traced openURL: must come from the pane's image. Any other caller fails here rather
      // than being quietly counted.
      EXPECT_EQ(r.by, "Tactora");
      out.push_back(r.args.at("openURL"));
    }
  return out;
}

// The links an app opened, as "url|app".
std::vector<std::string> linksOpened(simtest::TestDevice& d) {
  std::vector<std::string> out;
  for (const auto& r : d.records("linkOpened"))
    out.push_back(r.args.at("url").get<std::string>() + "|" + r.args.at("app").get<std::string>());
  return out;
}

// The row with this resource label, as the pane shows it.
Id rowLabelled(simtest::TestDevice& d, host::Id controller, const std::string& label) {
  // The lookup runs inside the Preferences process, whose runtime owns the controller and its
  // rows.
  return d->world().process("Preferences")->run([&]() -> Id {
    Id rows = host::send<Id()>(controller, host::sel("specifiers"));
    const uint64_t n = host::send<uint64_t()>(rows, host::sel("count"));
    for (uint64_t i = 0; i < n; ++i) {
      // Rows are matched on their raw "label" property, such as "SHARE", not on the translated
      // text. The first match wins, and nullptr comes back when no row carries that label.
      auto* row = static_cast<sim::SpecifierObject*>(
          host::send<Id(uint64_t)>(rows, host::sel("objectAtIndex:"), i));
      auto it = row->properties.find("label");
      if (it != row->properties.end() && it->second == PValue(label)) return row;
    }
    return nullptr;
  });
}

// A controller of the pane's class that the Settings app did not push: it has no navigation
// controller. The pane must have been opened once, which loads its class.
Id unpushedController(simtest::TestDevice& d) {
  // Returns a null Id when the class is not loaded yet, which is why callers assert openPane
  // first.
  return d->world().process("Preferences")->run([] {
    host::Class* cls = host::objc_getClass("settingListController");
    if (!cls) return Id{};
    Id c = host::send<Id()>(cls, host::sels::alloc());
    // The bundle path is set between alloc and init, so it is already in place when init runs.
    static_cast<sim::ListControllerObject*>(c)->bundlePath = tactora::kPaneBundlePath;
    return host::send<Id()>(c, host::sels::init());
  });
}

// --- Following ------------------------------------------------------------------------------

struct FollowCase {
  const char* name;
  // Install order matters only for the tie cases, which show that the pane's own preference
  // decides.
  std::vector<std::string> schemes;  // in the order the apps were installed
  const char* row;                   // the resource label tapped
  // When set, this link is the only one asked and opened, and no alert appears.
  std::optional<std::string> link;   // what opens; nothing: the alert shows instead
  const char* handle;
};
// Lets gtest print the case by its name instead of dumping the struct's bytes.
void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.name; }

class Follow : public ::testing::TestWithParam<FollowCase> {};

TEST_P(Follow, OpensTheProfileInTheFirstTwitterAppOrShowsWhereItIs) {
  const FollowCase& c = GetParam();
  auto d = phone(c.schemes);
  (*d)->tapPaneRow(c.row);

  // Client case: exactly one link asked, one opened, and no alert.
  if (c.link) {
    EXPECT_EQ(linksAsked(*d), std::vector<std::string>{*c.link});
    ASSERT_EQ(d->count("linkOpened"), 1u);
    EXPECT_EQ(d->records("linkOpened")[0].args.at("url"), *c.link);
    EXPECT_EQ(d->count("alertShown"), 0u);
    return;
  }
  // No-client case: nothing is asked. The alert has the handle in its title, the web profile as
  // its message, one Dismiss button, no delegate and tag 0.
  EXPECT_EQ(linksAsked(*d), std::vector<std::string>{});
  const auto alerts = d->records("alertShown");
  ASSERT_EQ(alerts.size(), 1u);
  const Json expected = {{"title", std::string("Follow @") + c.handle},
                         {"message", std::string("https://twitter.com/") + c.handle},
                         {"buttons", {"Dismiss"}},
                         {"delegate", nullptr},
                         {"tag", 0}};
  EXPECT_EQ(alerts[0].args, expected);
  // Its only button opens nothing.
  (*d)->dismissAlert(0);
  EXPECT_EQ(linksAsked(*d), std::vector<std::string>{});
}

// In these cases, tweetie wins over all three others, and tweetbot or tweetings wins over echofon.
// The lambda turns each case's name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Clients, Follow,
    ::testing::Values(
        FollowCase{"Twitter", {"tweetie"}, "FOLLOW_DUNMARROW", "tweetie:@dunmarrow", "dunmarrow"},
        FollowCase{"Tweetbot",
                   {"tweetbot"},
                   "FOLLOW_DUNMARROW",
                   "tweetbot:///user_profile/dunmarrow",
                   "dunmarrow"},
        FollowCase{"Tweetings",
                   {"tweetings"},
                   "FOLLOW_DUNMARROW",
                   "tweetings:///user?screen_name=dunmarrow",
                   "dunmarrow"},
        FollowCase{"Echofon",
                   {"echofon"},
                   "FOLLOW_DUNMARROW",
                   "echofon:///user_timeline?dunmarrow",
                   "dunmarrow"},
        // Two or more: the pane's order decides, not the order of installation.
        FollowCase{"EchofonThenTweetbot",
                   {"echofon", "tweetbot"},
                   "FOLLOW_DUNMARROW",
                   "tweetbot:///user_profile/dunmarrow",
                   "dunmarrow"},
        FollowCase{"TweetingsThenEchofon",
                   {"echofon", "tweetings"},
                   "FOLLOW_DUNMARROW",
                   "tweetings:///user?screen_name=dunmarrow",
                   "dunmarrow"},
        FollowCase{"AllFour",
                   {"echofon", "tweetings", "tweetbot", "tweetie"},
                   "FOLLOW_DUNMARROW",
                   "tweetie:@dunmarrow",
                   "dunmarrow"},
        FollowCase{"OltmarkTwitter", {"tweetie"}, "FOLLOW_OLTMARK", "tweetie:@Oltmark", "Oltmark"},
        FollowCase{"OltmarkTweetbotAndEchofon",
                   {"echofon", "tweetbot"},
                   "FOLLOW_OLTMARK",
                   "tweetbot:///user_profile/Oltmark",
                   "Oltmark"},
        FollowCase{"OltmarkEchofon",
                   {"echofon"},
                   "FOLLOW_OLTMARK",
                   "echofon:///user_timeline?Oltmark",
                   "Oltmark"},
        // Cydia and Safari take links, but no profile.
        FollowCase{"NoClient", {"cydia"}, "FOLLOW_DUNMARROW", std::nullopt, "dunmarrow"},
        FollowCase{"NoClientOltmark", {}, "FOLLOW_OLTMARK", std::nullopt, "Oltmark"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The AppList install alert --------------------------------------------------------------

TEST(InstallAlert, AsksWithTheTranslatedTextAndTheControllerAsDelegate) {
  // The row is tapped by its English text here and by its resource label elsewhere; tapPaneRow
  // takes both.
  auto d = phone({"cydia"});
  (*d)->tapPaneRow(english("DISABLED_APPS"));
  const auto alerts = d->records("alertShown");
  ASSERT_EQ(alerts.size(), 1u);
  // Tag 1000 and the controller as delegate are what DismissalHandler later relies on to pick this
  // alert out.
  const Json expected = {{"title", "AppList"},
                         {"message", english("APPLIST_INSTALL")},
                         {"buttons", {"Cancel", "Yes"}},
                         {"delegate", "settingListController"},
                         {"tag", 1000}};
  EXPECT_EQ(alerts[0].args, expected);
  // The alert only asks; no link may be requested before a button is chosen.
  EXPECT_EQ(linksAsked(*d), std::vector<std::string>{}) << "nothing opens before the answer";
}

struct MessageCase {
  const char* name;
  // Without a table, the strings file still exists but holds text that is not a property list.
  std::optional<PDict> table;  // the bundle's strings; nothing: no strings file at all
  const char* message;
};
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class InstallAlertMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(InstallAlertMessage, IsTheBundlesTranslationOrTheKeyItself) {
  const MessageCase& c = GetParam();
  // The strings path is overridden, so the message comes only from this table.
  auto d = phone({}, {{tactora::kPaneStringsPath,
                       c.table ? host::toXmlPlist(PValue(*c.table)) : "not a table"}});
  (*d)->tapPaneRow("DISABLED_APPS");
  const auto alerts = d->records("alertShown");
  ASSERT_EQ(alerts.size(), 1u);
  // An untranslated key, or an unreadable strings file, shows the key APPLIST_INSTALL itself.
  EXPECT_EQ(alerts[0].args.at("message"), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, InstallAlertMessage,
    ::testing::Values(MessageCase{"Translated", PDict{{"APPLIST_INSTALL", "Get AppList?"}},
                                  "Get AppList?"},
                      MessageCase{"Untranslated", PDict{{"SHARE", "Share"}}, "APPLIST_INSTALL"},
                      MessageCase{"NoTable", std::nullopt, "APPLIST_INSTALL"}),
    [](const auto& info) { return std::string(info.param.name); });

struct AnswerCase {
  const char* name;
  int64_t button;
  std::vector<std::string> opened;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class InstallAnswer : public ::testing::TestWithParam<AnswerCase> {};

// Button 0 is Cancel and 1 is Yes, per the expected alert in InstallAlert.
TEST_P(InstallAnswer, OnlyYesOpensTheAppListPageInCydia) {
  const AnswerCase& c = GetParam();
  auto d = phone({"cydia"});
  (*d)->tapPaneRow("DISABLED_APPS");
  (*d)->dismissAlert(c.button);
  EXPECT_EQ(linksOpened(*d), c.opened);
}

INSTANTIATE_TEST_SUITE_P(Buttons, InstallAnswer,
                         ::testing::Values(AnswerCase{"Cancel", 0, {}},
                                           AnswerCase{
                                               "Yes", 1, {std::string(kAppListPage) + "|Cydia"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DismissalCase {
  const char* name;
  int64_t tag;
  int64_t button;
  bool opens;
};
void PrintTo(const DismissalCase& c, std::ostream* os) { *os << c.name; }

class DismissalHandler : public ::testing::TestWithParam<DismissalCase> {};

// Whatever alert reaches the handler, only the second button of one tagged 1000 opens a page.
TEST_P(DismissalHandler, OpensTheAppListPageOnlyForButtonOneOfTheTaggedAlert) {
  const DismissalCase& c = GetParam();
  auto d = phone({"cydia"});
  // Opening the pane loads settingListController; without it, unpushedController would return
  // null.
  ASSERT_TRUE((*d)->openPane().is_array());
  Id controller = unpushedController(*d);
  ASSERT_NE(controller, nullptr);
  (*d)->world().process("Preferences")->run([&] {
    Id alert = host::send<Id()>(host::objc_getClass("UIAlertView"), host::sels::alloc());
    // The variadic initializer needs the nullptr terminator after the other titles. Buttons are
    // numbered Cancel 0, Yes 1 and Later 2.
    alert = ios::msgSend<Id(Id, Id, Id, Id, Id, ...)>(
        alert, host::sel("initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:"),
        host::makeString("An alert"), host::makeString(""), controller, host::makeString("Cancel"),
        host::makeString("Yes"), host::makeString("Later"), nullptr);
    host::send<void(long)>(alert, host::sel("setTag:"), c.tag);
    // The handler is called directly, so only the tag and the button index can decide the outcome.
    host::send<void(Id, long)>(controller, host::sel("alertView:didDismissWithButtonIndex:"), alert,
                               c.button);
  });
  // Only TaggedYes (tag 1000, button 1) may ask for the AppList page. The third button, tag 0 and
  // tag 1001 all ask for nothing.
  EXPECT_EQ(linksAsked(*d),
            c.opens ? std::vector<std::string>{kAppListPage} : std::vector<std::string>{});
}

// Each case changes one thing from the opening case: the button or the tag.
INSTANTIATE_TEST_SUITE_P(Alerts, DismissalHandler,
                         ::testing::Values(DismissalCase{"TaggedYes", 1000, 1, true},
                                           DismissalCase{"TaggedCancel", 1000, 0, false},
                                           DismissalCase{"TaggedThirdButton", 1000, 2, false},
                                           DismissalCase{"UntaggedYes", 0, 1, false},
                                           DismissalCase{"OtherTagYes", 1001, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A follow alert has no delegate: while it waits in front of the install alert, dismissing it
// opens nothing, and the install alert behind it still works.
TEST(InstallAlert, AFollowAlertInFrontOfItOpensNothing) {
  // Only the cydia scheme is installed, so the follow row finds no client and shows its alert.
  auto d = phone({"cydia"});
  (*d)->tapPaneRow("FOLLOW_OLTMARK");
  (*d)->tapPaneRow("DISABLED_APPS");
  // Alerts queue: the second tap's alert is not shown while the first is up.
  ASSERT_EQ(d->count("alertShown"), 1u) << "the install alert waits its turn";
  (*d)->dismissAlert(0);
  EXPECT_EQ(linksAsked(*d), std::vector<std::string>{});
  const auto alerts = d->records("alertShown");
  // Dismissing the front alert brings up the queued install alert as the second alertShown record.
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[1].args.at("title"), "AppList");
  (*d)->dismissAlert(1);
  // Yes on the install alert still reaches Cydia, after the follow alert opened nothing.
  EXPECT_EQ(linksOpened(*d), std::vector<std::string>{std::string(kAppListPage) + "|Cydia"});
}

// --- Pages opened without asking --------------------------------------------------------------

struct PageCase {
  const char* name;
  const char* row;
  std::vector<std::string> schemes;
  const char* link;
  // When empty, the link is still asked for but lands as linkUnhandled.
  std::optional<std::string> app;  // nothing: no app takes it
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class Page : public ::testing::TestWithParam<PageCase> {};

TEST_P(Page, OpensAtOnceWhetherOrNotAnAppTakesIt) {
  const PageCase& c = GetParam();
  auto d = phone(c.schemes);
  (*d)->tapPaneRow(c.row);
  EXPECT_EQ(linksAsked(*d), std::vector<std::string>{c.link});
  EXPECT_EQ(linksOpened(*d), c.app ? std::vector<std::string>{std::string(c.link) + "|" + *c.app}
                                   : std::vector<std::string>{});
  // Exactly one linkUnhandled record when no installed app takes the link, and none otherwise.
  EXPECT_EQ(d->count("linkUnhandled"), c.app ? 0u : 1u);
  // These rows open straight away, with no confirming alert.
  EXPECT_EQ(d->count("alertShown"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Page,
    ::testing::Values(PageCase{"FlipControlCenter",
                               "INSTALL_FLIPSWITCH",
                               {"cydia"},
                               "cydia://package/com.ashgrove.flipcontrolcenter",
                               "Cydia"},
                      PageCase{"FlipControlCenterWithoutCydia",
                               "INSTALL_FLIPSWITCH",
                               {},
                               "cydia://package/com.ashgrove.flipcontrolcenter",
                               std::nullopt},
                      PageCase{
                          "Skylarch", "SKYLARCH", {}, "https://skylarch.example.com/", "Safari"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Sharing --------------------------------------------------------------------------------

struct ShareCase {
  const char* name;
  bool airDrop;
  std::optional<long> idiom;
  std::vector<std::string> excluded;
  // Expected true only for idiom 1 in the cases below.
  bool popover;
};
void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.name; }

class Share : public ::testing::TestWithParam<ShareCase> {};

TEST_P(Share, ShowsTheRecommendationWithoutAirDropOrCopying) {
  const ShareCase& c = GetParam();
  // No url schemes and no extra files; only AirDrop and the idiom vary.
  auto d = phone({}, {}, c.airDrop, c.idiom);
  (*d)->tapPaneRow(english("SHARE"));
  const auto sheets = d->records("shareSheetShown");
  ASSERT_EQ(sheets.size(), 1u);
  // The sheet is anchored on the SHARE row at x 100 with a zero-size rect. A pushed pane presents
  // it through its UINavigationController.
  const Json expected = {
      {"items", {kShareText}},
      {"excluded", c.excluded},
      {"anchor", english("SHARE")},
      {"sourceRect", {{"x", 100.0}, {"y", 0.0}, {"width", 0.0}, {"height", 0.0}}},
      {"popover", c.popover},
      {"presenter", "UINavigationController"}};
  EXPECT_EQ(sheets[0].args, expected);
  // Exactly one presentation must be traced, animated and with no completion block.
  std::vector<Json> presents;
  for (const auto& r : (*d)->world().trace().records())
    if (r.op == "presentViewController:animated:completion:") presents.push_back(r.args);
  ASSERT_EQ(presents.size(), 1u);
  EXPECT_EQ(presents[0].at("animated"), true);
  EXPECT_EQ(presents[0].at("completion"), nullptr);
  EXPECT_EQ(linksAsked(*d), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Platforms, Share,
                         ::testing::Values(ShareCase{"Phone", true, 0, {kAirDrop, kCopy}, false},
                                           ShareCase{"Pad", true, 1, {kAirDrop, kCopy}, true},
                                           ShareCase{
                                               "PhoneWithoutAirDrop", false, 0, {kCopy}, false},
                                           ShareCase{"PadWithoutAirDrop", false, 1, {kCopy}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShareSheet, AControllerOutsideANavigationStackPresentsItItself) {
  auto d = phone();
  // Opening the pane first loads the controller class that unpushedController allocates.
  ASSERT_TRUE((*d)->openPane().is_array());
  Id controller = unpushedController(*d);
  ASSERT_NE(controller, nullptr);
  // The row is found by its raw label and passed to the action, as a tap would pass it.
  Id row = rowLabelled(*d, controller, "SHARE");
  ASSERT_NE(row, nullptr);
  (*d)->world().process("Preferences")->run([&] {
    host::send<void(Id)>(controller, host::sel("showShareLove:"), row);
  });
  const auto sheets = d->records("shareSheetShown");
  ASSERT_EQ(sheets.size(), 1u);
  // With no navigation controller, the controller itself is the presenter.
  EXPECT_EQ(sheets[0].args.at("presenter"), "settingListController");
  EXPECT_EQ(sheets[0].args.at("anchor"), english("SHARE"));
}

// The completion block of a presentation runs once the controller shows, and not when the
// presentation is refused because another controller is already shown.
int completionsRun = 0;
void noteCompletion(Id) { ++completionsRun; }

TEST(SettingsPresentation, RunsTheCompletionBlockOnlyWhenTheControllerShows) {
  auto d = phone();
  completionsRun = 0;
  host::Process& prefs = *(*d)->world().process("Preferences");
  prefs.run([&] {
    host::Class* vc = host::objc_getClass("UIViewController");
    // One presenter for all three calls, so the second call finds a controller already shown.
    Id presenter = host::send<Id()>(host::send<Id()>(vc, host::sels::alloc()), host::sels::init());
    auto presentWithCompletion = [&] {
      Id shown = host::send<Id()>(host::send<Id()>(vc, host::sels::alloc()), host::sels::init());
      ios::dispatch_block_t block = ios::Block_createWithFunction(&noteCompletion, nullptr);
      host::send<void(Id, bool, Id)>(
          presenter, host::sel("presentViewController:animated:completion:"), shown, true, block);
      // The test drops its own reference to the block once the present call returns.
      ios::Block_release(block);
    };
    // The first presentation shows and runs its block once.
    presentWithCompletion();
    EXPECT_EQ(completionsRun, 1);
    // The presenter is already showing a controller, so this call is refused and its block must
    // not run.
    presentWithCompletion();
    EXPECT_EQ(completionsRun, 1) << "a refused presentation never completes";
    // A nil controller with a nil block must not add a shown controller.
    host::send<void(Id, bool, Id)>(
        presenter, host::sel("presentViewController:animated:completion:"), nullptr, true, nullptr);
  });
  EXPECT_EQ(d->count("viewControllerShown"), 1u);
  // Across the refused call and the nil one, the run must leave exactly one presentIgnored record.
  EXPECT_EQ(d->count("presentIgnored"), 1u);
}

// --- The resource ---------------------------------------------------------------------------

TEST(LinkRows, EachRowCallsItsActionWhichTheControllerAnswers) {
  // Resource label to selector, for every row that has an action. The test reads the selector
  // names as they stand.
  const std::map<std::string, std::string> expected = {
      {"DISABLED_APPS", "openApplist:"}, {"INSTALL_FLIPSWITCH", "openFCC:"},
      {"SHARE", "showShareLove:"},       {"FOLLOW_DUNMARROW", "dunmarrow:"},
      {"FOLLOW_OLTMARK", "pimlott:"},    {"SKYLARCH", "checkoutSkylarch:"},
  };
  auto parsed = host::parsePlist(std::string(tactora::paneSpecifierResource()));
  ASSERT_TRUE(parsed && parsed->dict());
  std::map<std::string, std::string> actions;
  // Items without an action, such as switches, are skipped. Every actioned item must be a
  // PSButtonCell with a non-empty English label.
  for (const PValue& item : *parsed->dict()->at("items").array()) {
    const PDict& i = *item.dict();
    auto action = i.find("action");
    if (action == i.end()) continue;
    const std::string label = *i.at("label").string();
    EXPECT_EQ(i.at("cell"), PValue("PSButtonCell")) << label;
    EXPECT_FALSE(english(label).empty());
    // A label seen twice would quietly overwrite its first action, so duplicates fail here.
    EXPECT_EQ(actions.count(label), 0u) << label << " calls two actions";
    actions[label] = *action->second.string();
  }
  EXPECT_EQ(actions, expected);

  auto d = phone();
  ASSERT_TRUE((*d)->openPane().is_array());
  (*d)->world().process("Preferences")->run([&] {
    host::Class* cls = host::objc_getClass("settingListController");
    // The class is loaded only after openPane; a null class would make every lookup meaningless.
    ASSERT_NE(cls, nullptr);
    for (const auto& [label, action] : actions)
      EXPECT_NE(cls->lookup(host::sel(action)), nullptr) << action;
  });
}

// Leaving the settings never changes them.
TEST(LinkRows, NoneTouchesTheSettingsFile) {
  // A non-default value, so any rewrite of the settings file would show as a change.
  const std::string file = host::toXmlPlist(PValue(PDict{{"vibrate", false}}));
  auto d = phone({"cydia"}, {{sim::kSettingsFile, file}});
  // With only cydia installed, both follow rows show alerts, which the two dismissals clear in
  // turn. SKYLARCH and INSTALL_FLIPSWITCH open pages, and Yes on the install alert opens a third.
  for (const char* row :
       {"SHARE", "FOLLOW_DUNMARROW", "FOLLOW_OLTMARK", "SKYLARCH", "INSTALL_FLIPSWITCH"})
    (*d)->tapPaneRow(row);
  (*d)->dismissAlert(0);
  (*d)->dismissAlert(0);
  (*d)->tapPaneRow("DISABLED_APPS");
  (*d)->dismissAlert(1);
  // Three links opened: the web page, the package page and the AppList page.
  ASSERT_EQ(d->count("linkOpened"), 3u);
  for (const auto& r : (*d)->world().trace().records()) {
    // Neither a settings write nor a change notification may appear anywhere in the trace.
    EXPECT_NE(r.op, "writeToFile:atomically:");
    EXPECT_NE(r.op, "CFNotificationCenterPostNotification");
  }
  // The file's bytes must equal the ones written at set-up.
  EXPECT_EQ((*d)->world().root().read(sim::kSettingsFile), file);
}

// --- The Settings app's side ----------------------------------------------------------------

struct LinkCase {
  const char* text;
  // False means +URLWithString: returns nil, which then reaches canOpenURL: and openURL:.
  bool made;           // +URLWithString: takes it
  const char* scheme;  // as the URL answers it
  // The installed scheme is "TweetBot", so a match must ignore case.
  bool opens;          // with "TweetBot" installed
};

TEST(SettingsLinks, AMalformedLinkIsNilAndSchemesMatchWhateverTheirCase) {
  // Schemes come back lowercased, and a text that starts with a digit or has no colon has no
  // scheme. An empty text, a space, a bare or malformed percent escape, and raw bytes above ASCII
  // make no URL.
  const LinkCase cases[] = {
      {"tweetbot://", true, "tweetbot", true},
      {"TWEETBOT:///user_profile/x", true, "tweetbot", true},
      {"https://skylarch.example.com/", true, "https", true},
      {"HTTP://example.com/a%20b", true, "http", true},
      {"echofon:///user_timeline?x", true, "echofon", false},
      {"mailto:someone@example.com", true, "mailto", false},
      {"no-scheme/path", true, "", false},
      {"1tweetbot://", true, "", false},
      {"", false, "", false},
      {"tweetbot://two words", false, "", false},
      {"tweetbot://50%", false, "", false},
      {"tweetbot://%zz", false, "", false},
      {"tweetbot://caf\xc3\xa9", false, "", false},
  };
  auto d = phone({"TweetBot"});
  (*d)->world().process("Preferences")->run([&] {
    Id app = host::send<Id()>(host::objc_getClass("UIApplication"), host::sel("sharedApplication"));
    for (const LinkCase& c : cases) {
      SCOPED_TRACE(c.text);
      Id url = host::send<Id(Id)>(host::objc_getClass("NSURL"), host::sel("URLWithString:"),
                                  host::makeString(c.text));
      EXPECT_EQ(url != nullptr, c.made);
      // A nil URL's scheme reads as empty text here.
      EXPECT_EQ(panetest::text(host::send<Id()>(url, host::sel("scheme"))), c.made ? c.scheme : "");
      if (url) {
        // absoluteString keeps the text as given, upper case included, so only the scheme is
        // folded.
        EXPECT_EQ(panetest::text(host::send<Id()>(url, host::sel("absoluteString"))), c.text);
      }
      // canOpenURL: and openURL: must agree in every case, including nil.
      EXPECT_EQ(host::send<bool(Id)>(app, host::sel("canOpenURL:"), url), c.opens);
      EXPECT_EQ(host::send<bool(Id)>(app, host::sel("openURL:"), url), c.opens);
    }
  });
  // The device's own calls are not the pane's: nothing of them is traced but what opened.
  EXPECT_EQ(linksAsked(*d), std::vector<std::string>{});
  // The two tweetbot links and the two web links open.
  EXPECT_EQ(d->count("linkOpened"), 4u);
  // Made but unopened: echofon, mailto, no-scheme and 1tweetbot, four in all. The five nil URLs
  // add nothing.
  EXPECT_EQ(d->count("linkUnhandled"), 4u) << "a link never made is not even tried";
}

// A delegate that notes the messages of a dismissal, in order.
std::vector<std::string>& delegateNotes() {
  // A function-local static lets the captureless delegate methods reach it. The test clears it
  // because it outlives each test.
  static std::vector<std::string> notes;
  return notes;
}

// Buttons are numbered with the cancel button at 0 when there is one, and the other titles in
// order after it.
TEST(SettingsAlerts, ButtonsAreNumberedAsThePlatformDoesAndTheDelegateLearnsInOrder) {
  auto d = phone();
  host::Process& prefs = *(*d)->world().process("Preferences");
  delegateNotes().clear();
  Id withCancel = nullptr, withoutCancel = nullptr;
  prefs.run([&] {
    host::Runtime& rt = prefs.runtime();
    host::Class* cls = rt.defineClass("NotingDelegate", rt.getClass("NSObject"));
    for (const char* name :
         {"alertView:clickedButtonAtIndex:", "alertView:willDismissWithButtonIndex:",
          "alertView:didDismissWithButtonIndex:"})
      host::defineMethod<void(Id, long)>(cls, name, [name](Id, host::Sel, Id alert, long i) {
        delegateNotes().push_back(std::string(name) + " " +
                                  panetest::text(host::send<Id()>(alert, host::sel("title"))) +
                                  " " + std::to_string(i));
      });
    // Both alerts share this one delegate, so their notes interleave in a single list.
    Id delegate = rt.createInstance(cls);
    auto make = [&](const char* title, const char* cancel) {
      Id a = host::send<Id()>(host::objc_getClass("UIAlertView"), host::sels::alloc());
      // An empty cancel title is as none.
      return ios::msgSend<Id(Id, Id, Id, Id, Id, ...)>(
          a, host::sel("initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:"),
          host::makeString(title), host::makeString("m"), delegate, host::makeString(cancel),
          host::makeString("One"), host::makeString("Two"), nullptr);
    };
    withCancel = make("A", "Cancel");
    // The empty cancel title leaves B with only One and Two, at 0 and 1.
    withoutCancel = make("B", "");
    auto titleAt = [](Id alert, long i) {
      return panetest::text(host::send<Id(long)>(alert, host::sel("buttonTitleAtIndex:"), i));
    };
    // A: Cancel 0, One 1, Two 2.
    EXPECT_EQ(host::send<long()>(withCancel, host::sel("cancelButtonIndex")), 0);
    EXPECT_EQ(titleAt(withCancel, 1), "One");
    // B has no cancel button, so its index is -1.
    EXPECT_EQ(host::send<long()>(withoutCancel, host::sel("cancelButtonIndex")), -1);
    EXPECT_EQ(titleAt(withoutCancel, 0), "One");
    EXPECT_EQ(host::send<Id(long)>(withoutCancel, host::sel("buttonTitleAtIndex:"), 2), nullptr)
        << "no third button";
    host::send<void()>(withCancel, host::sel("show"));
    host::send<void()>(withoutCancel, host::sel("show"));
    // Showing an alert that is already up neither queues it again nor records another alertShown.
    host::send<void()>(withCancel, host::sel("show"));  // already showing: nothing more
  });
  ASSERT_EQ(d->count("alertShown"), 1u);
  // A has buttons 0 to 2, so 3 and -1 are refused.
  EXPECT_THROW((*d)->dismissAlert(3), std::logic_error);
  EXPECT_THROW((*d)->dismissAlert(-1), std::logic_error);
  (*d)->dismissAlert(2);
  (*d)->dismissAlert(1);
  // A chose 2 and B chose 1, both "Two", and no alert is left to dismiss.
  EXPECT_THROW((*d)->dismissAlert(0), std::logic_error) << "no alert is left";

  const std::vector<std::string> expectedNotes = {
      "alertView:clickedButtonAtIndex: A 2",       "alertView:willDismissWithButtonIndex: A 2",
      "alertView:didDismissWithButtonIndex: A 2",  "alertView:clickedButtonAtIndex: B 1",
      "alertView:willDismissWithButtonIndex: B 1", "alertView:didDismissWithButtonIndex: B 1"};
  // Each dismissal sends clicked, then willDismiss, then didDismiss, and A's three finish before
  // B's begin.
  EXPECT_EQ(delegateNotes(), expectedNotes);
  std::vector<std::string> dismissed;
  for (const auto& r : d->records("alertDismissed"))
    dismissed.push_back(r.args.at("title").get<std::string>() + " " +
                        r.args.at("button").get<std::string>());
  // alertDismissed records the button by its title, not its index.
  EXPECT_EQ(dismissed, (std::vector<std::string>{"A Two", "B Two"}));
  // B shows only once A is gone, so two shows in all.
  EXPECT_EQ(d->count("alertShown"), 2u) << "each alert shows once";
}

TEST(SettingsUser, TappingOrDismissingWhatIsNotThereIsAnError) {
  auto d = phone();
  EXPECT_THROW((*d)->tapPaneRow("No such row"), std::logic_error);
  // Dismissing a sheet or an alert when none is up is a logic_error.
  EXPECT_THROW((*d)->dismissSheet(), std::logic_error);
  EXPECT_THROW((*d)->dismissAlert(0), std::logic_error);
  // A row without an action takes the tap and does nothing.
  const size_t before = d->traceSize();
  (*d)->tapPaneRow("VIBRATE");
  // A tap on a row with no action traces exactly one op and nothing else.
  EXPECT_EQ(d->opsSince(before), std::vector<std::string>{"device.paneRowTapped"});
  EXPECT_EQ(d->records("paneRowTapped").back().args,
            (Json{{"row", english("VIBRATE")}, {"action", nullptr}}));

  // Replacing the Settings entry file with non-plist text leaves the pane unreachable, so any tap
  // throws.
  auto bare = phone({}, {{tactora::kPaneEntryPath, "no entry"}});
  EXPECT_THROW((*bare)->tapPaneRow("SHARE"), std::logic_error);
}

// A row's action is sent with the row, or without it to a method that takes none, as
// performSelector:withObject: does.
TEST(SettingsUser, ARowsActionGetsTheRowWhenItTakesOne) {
  // Two rows with no translation, so each row's name is its raw label.
  const PArray items = {
      PDict{{"cell", "PSButtonCell"}, {"label", "WITH"}, {"action", "with:"}},
      PDict{{"cell", "PSButtonCell"}, {"label", "WITHOUT"}, {"action", "without"}}};
  auto d = phone(
      {}, {{tactora::kPaneSpecifiersPath, host::toXmlPlist(PValue(PDict{{"items", items}}))}});
  ASSERT_TRUE((*d)->openPane().is_array());
  std::vector<std::string> calls;
  (*d)->world().process("Preferences")->run([&] {
    host::Class* cls = host::objc_getClass("settingListController");
    // The methods are added to the loaded class after openPane and before the taps.
    host::defineMethod<void(Id)>(cls, "with:", [&calls](Id, host::Sel, Id row) {
      calls.push_back("with " + panetest::text(host::send<Id()>(row, host::sel("name"))));
    });
    host::defineMethod<void()>(cls, "without",
                               [&calls](Id, host::Sel) { calls.push_back("without"); });
  });
  (*d)->tapPaneRow("WITH");
  (*d)->tapPaneRow("WITHOUT");
  // "with:" receives the tapped row, while "without" is sent with no argument.
  EXPECT_EQ(calls, (std::vector<std::string>{"with WITH", "without"}));
}

// --- Scenario words -------------------------------------------------------------------------

TEST(LinkScenarioWords, ParseIntoTheDeviceAndTheTimeline) {
  using sim::scenario::ActionKind;
  // The set-up lines come before boot, and "at" lines add timed steps after it.
  const auto s = sim::scenario::parseScenario(
      "url-scheme tweetbot\nurl-scheme Cydia\ndevice airdrop off\nboot\n"
      "at 1 pane tap \"Follow @dunmarrow\"\nat 2 alert dismiss 1\nat 3 sheet dismiss\n",
      "t.scn");
  // Schemes are stored lowercased: "Cydia" becomes "cydia".
  EXPECT_EQ(s.device.urlSchemes, (std::vector<std::string>{"tweetbot", "cydia"}));
  EXPECT_FALSE(s.device.airDropActivity);
  ASSERT_EQ(s.timeline.size(), 3u);
  EXPECT_EQ(s.timeline[0].kind, ActionKind::PaneTap);
  EXPECT_EQ(s.timeline[0].name, "Follow @dunmarrow");
  EXPECT_EQ(s.timeline[1].kind, ActionKind::AlertDismiss);
  EXPECT_EQ(s.timeline[1].number, 1);
  EXPECT_EQ(s.timeline[2].kind, ActionKind::SheetDismiss);
  // A scenario that never mentions airdrop leaves it on.
  EXPECT_TRUE(sim::scenario::parseScenario("boot", "t.scn").device.airDropActivity);
}

TEST(LinkScenarioWords, BadInputNamesTheLine) {
  struct Case {
    const char* text;
    int line;
    const char* says;
  };
  // A scheme repeated in another case counts as given twice. Set-up words after boot are refused.
  const Case cases[] = {
      {"url-scheme\nboot", 1, "missing a link scheme"},
      {"url-scheme tweetbot://\nboot", 1, "bad link scheme 'tweetbot://'"},
      {"url-scheme 9lives\nboot", 1, "bad link scheme"},
      {"url-scheme a b\nboot", 1, "unexpected 'b'"},
      {"url-scheme cydia\nurl-scheme CYDIA\nboot", 2, "given twice (first at line 1)"},
      {"boot\nurl-scheme cydia", 2, "belongs to the set-up"},
      {"device airdrop maybe\nboot", 1, "bad airdrop 'maybe' (on|off)"},
      {"boot\nat 1 pane tap", 2, "missing a row name"},
      {"boot\nat 1 pane tap a b", 2, "unexpected 'b'"},
      {"boot\nat 1 pane press x", 2, "expected 'pane set KEY TYPE VALUE' or 'pane tap NAME'"},
      {"boot\nat 1 alert dismiss", 2, "missing a button index"},
      {"boot\nat 1 alert dismiss -1", 2, "bad button index '-1'"},
      {"boot\nat 1 alert dismiss one", 2, "bad button index 'one'"},
      {"boot\nat 1 alert close 0", 2, "expected 'alert dismiss N'"},
      {"boot\nat 1 sheet dismiss now", 2, "unexpected 'now'"},
      {"boot\nat 1 sheet", 2, "expected 'sheet dismiss'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      sim::scenario::parseScenario(c.text, "t.scn");
      ADD_FAILURE() << "parsed";
    } catch (const sim::scenario::ParseError& e) {
      // The error must carry the line that caused it.
      EXPECT_EQ(e.line(), c.line);
      // Only part of the message is checked, so extra wording after it may change freely.
      EXPECT_NE(e.problem().find(c.says), std::string::npos) << e.problem();
    }
  }
}

// A tap or a dismissal the phone cannot take stops the run at its line.
TEST(LinkScenarioWords, ImpossibleTapsStopTheRunAtTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // FOLLOW_OLTMARK finds no client here, so its one-button alert has no button 1.
  const Case cases[] = {
      {"boot\nat 1 alert dismiss 0\n", "t.scn:2: no alert is showing"},
      {"boot\nat 1 pane tap FOLLOW_OLTMARK\nat 2 alert dismiss 1\n",
       "t.scn:3: the alert 'Follow @Oltmark' has no button 1 (it has 1)"},
      {"boot\nat 1 sheet dismiss\n", "t.scn:2: nothing is presented"},
      {"boot\nat 1 pane tap Nowhere\n", "t.scn:2: the pane shows no row 'Nowhere'"},
  };
  for (const Case& c : cases) {
    const auto r = sim::scenario::runScenarioText(c.text, tactora::installablePackage(), "t.scn");
    // A run stopped by an impossible step exits with status 2.
    EXPECT_EQ(r.exitStatus, 2) << c.text;
    // rfind at position 0 is a prefix test: the error starts with "file:line: problem".
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
  }
}

}  // namespace
