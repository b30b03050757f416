/*
 * Defines the UIKit classes that Settings panes message: links, view controllers and their
 * presentation, share sheets with popovers, and alerts. What a user would see is recorded as trace
 * events in the world. SettingsUi holds the shared state: the single presented controller, the
 * single showing alert, a queue of waiting alerts, and the lower-cased installed link schemes.
 * define must run first, and it also exports the activity-type constants from a UIKit system
 * image. Pane code then reaches present and show through messages, and dismissSheet and
 * dismissAlert, called directly on SettingsUi, close them again and release the holds that present
 * and show took.
 */
#include "sim/settings/uikit.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "host/message.h"
#include "host/process.h"
#include "host/trace_hook.h"
#include "host/world.h"
#include "sim/settings/preferences.h"

namespace sim {

namespace {

using host::Id;
using host::Sel;

// The apps the simulated phone knows by the link schemes they register; any other scheme's app
// goes by the scheme's name.
struct KnownApp {
  const char* scheme;
  const char* app;
};
// The first entry whose scheme matches gives the app's name. Whether a link opens at all is
// decided by appFor's installed check, not by this table.
constexpr KnownApp kKnownApps[] = {
    {"http", "Safari"},     {"https", "Safari"},      {"cydia", "Cydia"},
    {"tweetie", "Twitter"}, {"tweetbot", "Tweetbot"}, {"tweetings", "Tweetings"},
    {"echofon", "Echofon"},
};
// Safari is part of the system: web links always open.
constexpr const char* kSystemSchemes[] = {"http", "https"};

// Each char goes through unsigned char because tolower on a negative char value is undefined.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Cast to unsigned char for the same reason: isxdigit must not get a negative char.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Whether +[NSURL URLWithString:] takes the text: only the characters a link may hold, and each
// '%' starting an escape of two hex digits.
bool wellFormedLink(const std::string& text) {
  if (text.empty()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      // Needs two characters after the '%'. Example: "a%2" fails because i+2 equals the size,
      // while "a%2F" passes. The loop then moves on to the digits, which also pass the character
      // check.
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
      continue;
    }
    // Any byte at 0x80 or above, and so any non-ASCII text, is refused, as are spaces and other
    // characters outside the list.
    if (c >= 0x80 || !(std::isalnum(c) || std::strchr("-._~:/?#[]@!$&'()*+,;=", c))) return false;
  }
  return true;
}

// The scheme before the first ':', lower case; empty for a link without one.
std::string schemeOf(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  const std::string scheme = text.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
  for (char c : scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  return lower(scheme);
}

std::string textOf(Id object) {
  const std::string* text = host::stringOf(object);
  return text ? *text : std::string();
}

// An NSString of the text, or nil for none.
Id stringOrNil(const std::string& text) { return text.empty() ? nullptr : host::makeString(text); }

// Anything but a link counts as none.
std::string urlText(Id url) {
  const auto* link = dynamic_cast<const UrlObject*>(url);
  return link ? link->text : std::string();
}

AlertObject* asAlert(Id self) { return static_cast<AlertObject*>(self); }

}  // namespace

// Trace events identify an alert only by its title and tag.
host::Json AlertObject::describe() const { return host::Json{{"title", title}, {"tag", tag}}; }

SettingsUi::SettingsUi(host::Process& process, std::vector<std::string> urlSchemes,
                       bool airDropActivity, bool padIdiom)
    : proc_(process),
      urlSchemes_(std::move(urlSchemes)),
      airDropActivity_(airDropActivity),
      padIdiom_(padIdiom) {
  // The schemes are lowered once here, so appFor can compare them directly with schemeOf's
  // lower-case output.
  for (std::string& s : urlSchemes_) s = lower(s);
}

// A scheme opens only if it is http or https or one of the installed schemes. The name then comes
// from kKnownApps or is the scheme itself. Example: an installed "fooapp" gives "fooapp", an
// installed "cydia" gives "Cydia", and an uninstalled "cydia" gives nothing.
std::optional<std::string> SettingsUi::appFor(const std::string& scheme) const {
  const bool installed =
      std::find(std::begin(kSystemSchemes), std::end(kSystemSchemes), scheme) !=
          std::end(kSystemSchemes) ||
      std::find(urlSchemes_.begin(), urlSchemes_.end(), scheme) != urlSchemes_.end();
  if (scheme.empty() || !installed) return std::nullopt;
  for (const KnownApp& k : kKnownApps)
    if (scheme == k.scheme) return std::string(k.app);
  return scheme;
}

// Alerts subclass UIView, which defineViewControllers makes, so defineAlerts must come after it.
void SettingsUi::define() {
  host::ImageInstance& uikit = proc_.addSystemImage("UIKit");
  // Constant strings, as the framework's are: never freed.
  host::Runtime& rt = proc_.runtime();
  airDropType_ =
      rt.constant(kActivityTypeAirDrop, [] { return host::makeString(kActivityTypeAirDrop); });
  copyType_ = rt.constant(kActivityTypeCopyToPasteboard,
                          [] { return host::makeString(kActivityTypeCopyToPasteboard); });
  // The address of the member is exported, so pane code reading the symbol sees this field. The
  // AirDrop type is exported only when airDropActivity_ is set, while the copy type is always
  // exported.
  if (airDropActivity_) uikit.exportAddress<Id>("UIActivityTypeAirDrop", &airDropType_);
  uikit.exportAddress<Id>("UIActivityTypeCopyToPasteboard", &copyType_);
  defineLinks();
  defineViewControllers();
  defineAlerts();
}

void SettingsUi::defineLinks() {
  host::Runtime& rt = proc_.runtime();
  host::Class* url = rt.defineClass("NSURL", rt.getClass("NSObject"));
  url->setFactory([](host::Class* c) { return std::make_unique<UrlObject>(c); });
  // Defined on the metaclass, which makes it a class method. Malformed text gives nil, and a new
  // link is autoreleased as a convenience constructor's result would be.
  host::defineMethod<Id(Id)>(url->isa(), "URLWithString:", [this](Id, Sel, Id string) -> Id {
    std::string text = textOf(string);
    if (!wellFormedLink(text)) return nullptr;
    auto* u =
        static_cast<UrlObject*>(proc_.runtime().createInstance(proc_.runtime().getClass("NSURL")));
    u->text = std::move(text);
    return proc_.runtime().autorelease(u);
  });
  host::defineMethod<Id()>(url, "absoluteString",
                           [](Id self, Sel) { return stringOrNil(urlText(self)); });
  // Nil when the link has no valid scheme.
  host::defineMethod<Id()>(url, "scheme",
                           [](Id self, Sel) { return stringOrNil(schemeOf(urlText(self))); });

  host::Class* app = rt.getClass("UIApplication");
  // Uses the same appFor check as openURL:, so the two agree on every link. An object that is not
  // a link answers NO.
  host::defineMethod<bool(Id)>(app, "canOpenURL:", [this](Id, Sel, Id link) {
    return appFor(schemeOf(urlText(link))).has_value();
  });
  // The app that handles the link comes to the front with it; the Settings app is left as it is.
  host::defineMethod<bool(Id)>(
      app, "openURL:",
      [this](Id, Sel, Id link) {
        const std::string text = urlText(link);
        // A nil or non-link argument records nothing and answers NO.
        if (text.empty()) return false;
        auto handler = appFor(schemeOf(text));
        if (!handler) {
          proc_.world().record(proc_.name(), "linkUnhandled", {{"url", text}});
          return false;
        }
        proc_.world().record(proc_.name(), "linkOpened", {{"url", text}, {"app", *handler}});
        return true;
      },
      true);
}

void SettingsUi::defineViewControllers() {
  host::Runtime& rt = proc_.runtime();
  host::Class* ns = rt.getClass("NSObject");
  host::Class* view = rt.defineClass("UIView", ns);
  host::Class* cell = rt.defineClass("UITableViewCell", view);
  cell->setFactory([](host::Class* c) { return std::make_unique<CellObject>(c); });

  host::Class* vc = rt.defineClass("UIViewController", ns);
  vc->setFactory([](host::Class* c) { return std::make_unique<ViewControllerObject>(c); });
  host::defineMethod<Id()>(vc, "navigationController", [](Id self, Sel) {
    return static_cast<ViewControllerObject*>(self)->navigationController;
  });
  // A plain view controller is not shown as a popover.
  host::defineMethod<Id()>(vc, "popoverPresentationController", [](Id, Sel) -> Id { return {}; });
  // Every controller answers with the single app-wide presented controller, not one of its own.
  host::defineMethod<Id()>(vc, "presentedViewController", [this](Id, Sel) { return presented_; });
  host::defineMethod<void(Id, bool, Id)>(
      vc, "presentViewController:animated:completion:",
      [this](Id self, Sel, Id controller, bool, Id completion) {
        // The animated flag has no effect; present decides what happens.
        present(self, controller, completion);
      },
      true);
  rt.defineClass("UINavigationController", vc);

  host::Class* popover = rt.defineClass("UIPopoverPresentationController",
                                        rt.defineClass("UIPresentationController", ns));
  popover->setFactory([](host::Class* c) { return std::make_unique<PopoverObject>(c); });
  host::defineMethod<void(Id)>(popover, "setSourceView:", [](Id self, Sel, Id v) {
    static_cast<PopoverObject*>(self)->sourceView = v;
  });
  host::defineMethod<void(host::CGRect)>(popover,
                                         "setSourceRect:", [](Id self, Sel, host::CGRect r) {
                                           static_cast<PopoverObject*>(self)->sourceRect = r;
                                         });

  host::Class* activity = rt.defineClass("UIActivityViewController", vc);
  activity->setFactory([](host::Class* c) { return std::make_unique<ActivityViewObject>(c); });
  // Items are kept as property-list values, and items that do not convert to an array leave the
  // previous list in place. The new activities object is retained before the old one is released,
  // so passing the same object again keeps it alive.
  host::defineMethod<Id(Id, Id)>(activity, "initWithActivityItems:applicationActivities:",
                                 [](Id self, Sel, Id items, Id activities) {
                                   auto* sheet = static_cast<ActivityViewObject*>(self);
                                   auto value = host::toValue(items);
                                   if (const host::PArray* a = value ? value->array() : nullptr)
                                     sheet->items = *a;
                                   if (activities) activities->retain();
                                   if (sheet->applicationActivities)
                                     sheet->applicationActivities->release();
                                   sheet->applicationActivities = activities;
                                   return self;
                                 });
  // The share sheet adapts: a popover on a large screen, a sheet from the bottom on a phone; the
  // controller is there either way.
  host::defineMethod<Id()>(activity, "popoverPresentationController", [this](Id self, Sel) {
    auto* sheet = static_cast<ActivityViewObject*>(self);
    // Made on the first request and reused afterwards. present reads its sourceView and
    // sourceRect.
    if (!sheet->popover)
      sheet->popover = proc_.runtime().createInstance(
          proc_.runtime().getClass("UIPopoverPresentationController"));
    return sheet->popover;
  });
  host::defineMethod<void(Id)>(activity, "setExcludedActivityTypes:", [](Id self, Sel, Id types) {
    auto* sheet = static_cast<ActivityViewObject*>(self);
    auto value = host::toValue(types);
    const host::PArray* a = value ? value->array() : nullptr;
    // A value that is not an array, nil included, clears the exclusions.
    sheet->excluded = a ? *a : host::PArray{};
  });
  host::defineMethod<Id()>(activity, "excludedActivityTypes", [](Id self, Sel) {
    return host::toObject(host::PValue(static_cast<ActivityViewObject*>(self)->excluded));
  });
}

void SettingsUi::defineAlerts() {
  host::Runtime& rt = proc_.runtime();
  host::Class* alert = rt.defineClass("UIAlertView", rt.getClass("UIView"));
  alert->setFactory([](host::Class* c) { return std::make_unique<AlertObject>(c); });
  // `otherButtonTitles:(NSString*)first, ...`: the first other title is a named argument, the
  // rest the list after it; a nil first title ends the list there.
  host::defineVariadicMethod<Id(Id, Id, Id, Id, Id, ...)>(
      alert, "initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:",
      [](Id self, Sel, Id title, Id message, Id delegate, Id cancel, Id firstOther,
         ios::VarArgs others) {
        // Example: cancel "Cancel" and others "OK", "Later", nil give buttons [Cancel, OK, Later].
        // Without a cancel title they give [OK, Later]. Titles that are not strings are skipped.
        AlertObject* a = asAlert(self);
        a->title = textOf(title);
        a->message = textOf(message);
        a->delegate = delegate;
        std::string cancelTitle = textOf(cancel);
        // An empty cancel title counts as none, so button 0 is then the first other title.
        a->hasCancel = !cancelTitle.empty();
        if (a->hasCancel) a->buttons.push_back(std::move(cancelTitle));
        // When the first other title is nil, the list after it is not read at all.
        if (!firstOther) return self;
        if (const std::string* s = host::stringOf(firstOther)) a->buttons.push_back(*s);
        for (size_t i = 0; i < others.count; ++i)
          if (const std::string* s = host::stringOf(others.items[i])) a->buttons.push_back(*s);
        return self;
      });
  host::defineMethod<void(long)>(
      alert, "setTag:", [](Id self, Sel, long tag) { asAlert(self)->tag = tag; });
  host::defineMethod<long()>(alert, "tag", [](Id self, Sel) { return long(asAlert(self)->tag); });
  host::defineMethod<Id()>(alert, "title",
                           [](Id self, Sel) { return host::makeString(asAlert(self)->title); });
  host::defineMethod<Id()>(alert, "message",
                           [](Id self, Sel) { return host::makeString(asAlert(self)->message); });
  host::defineMethod<Id()>(alert, "delegate", [](Id self, Sel) { return asAlert(self)->delegate; });
  host::defineMethod<long()>(alert, "numberOfButtons",
                             [](Id self, Sel) { return long(asAlert(self)->buttons.size()); });
  host::defineMethod<long()>(alert, "cancelButtonIndex",
                             [](Id self, Sel) { return asAlert(self)->hasCancel ? 0L : -1L; });
  host::defineMethod<Id(long)>(alert, "buttonTitleAtIndex:", [](Id self, Sel, long i) -> Id {
    const auto& b = asAlert(self)->buttons;
    // Indexes out of range give nil.
    return i >= 0 && i < long(b.size()) ? host::makeString(b[size_t(i)]) : nullptr;
  });
  host::defineMethod<void()>(
      alert, "show", [this](Id self, Sel) { show(asAlert(self)); }, true);
}

// One navigation controller per SettingsUi, made on the first call and kept afterwards.
host::Id SettingsUi::navigationController() {
  if (!navigation_)
    navigation_ =
        proc_.runtime().createInstance(proc_.runtime().getClass("UINavigationController"));
  return navigation_;
}

// One view controller at a time is presented over the Settings app; the platform refuses to
// present another over it.
void SettingsUi::present(Id presenter, Id controller, Id completion) {
  // A nil controller records nothing and never runs the completion block.
  if (!controller) return;
  host::World& world = proc_.world();
  // The first controller stays presented, and the refused one's completion block never runs.
  if (presented_) {
    world.record(proc_.name(), "presentIgnored",
                 {{"controller", controller->describe()}, {"presenting", presented_->describe()}});
    return;
  }
  // Presented, a controller is kept by the app until it is dismissed.
  controller->retain();
  presented_ = controller;
  // Share sheets record their items, exclusions and anchor; any other controller is recorded by
  // its description.
  if (auto* sheet = dynamic_cast<ActivityViewObject*>(controller)) {
    host::Json items = host::Json::array();
    for (const host::PValue& v : sheet->items) items.push_back(host::toJson(v));
    host::Json excluded = host::Json::array();
    for (const host::PValue& v : sheet->excluded) excluded.push_back(host::toJson(v));
    host::Json anchor = nullptr;
    host::Json rect = nullptr;
    // The popover exists only if popoverPresentationController was asked for. Without it, the
    // anchor and rect are recorded as null.
    if (auto* popover = static_cast<PopoverObject*>(sheet->popover)) {
      // The anchor is the row's name when the source view is a cell showing a row, as
      // cachedCellForSpecifier: makes; otherwise it is the view's own description.
      const auto* view = dynamic_cast<const CellObject*>(popover->sourceView);
      if (const auto* row = view ? dynamic_cast<const SpecifierObject*>(view->row) : nullptr)
        anchor = row->name;
      else if (popover->sourceView)
        anchor = popover->sourceView->describe();
      if (popover->sourceRect) rect = ios::toTraceJson(*popover->sourceRect);
    }
    // "popover" records only padIdiom_, not whether a popover controller was made.
    world.record(proc_.name(), "shareSheetShown",
                 {{"items", items},
                  {"excluded", excluded},
                  {"anchor", anchor},
                  {"sourceRect", rect},
                  {"popover", padIdiom_},
                  {"presenter", presenter->describe()}});
  } else {
    world.record(proc_.name(), "viewControllerShown",
                 {{"controller", controller->describe()}, {"presenter", presenter->describe()}});
  }
  // Runs only for an accepted presentation, after its event has been recorded.
  host::callBlock(completion);
}

void SettingsUi::dismissSheet() {
  if (!presented_) throw std::logic_error("nothing is presented over the pane to close");
  proc_.world().record(proc_.name(), "sheetDismissed", {{"controller", presented_->describe()}});
  // presented_ is cleared before the release, so anything the release sets off sees nothing
  // presented.
  Id dismissed = presented_;
  presented_ = nullptr;
  dismissed->release();
}

// One alert shows at a time; an alert shown meanwhile waits its turn.
void SettingsUi::show(AlertObject* alert) {
  // Showing an alert again, whether it is on screen or waiting, does nothing and takes no extra
  // hold.
  if (alert == showing_ || std::find(waiting_.begin(), waiting_.end(), alert) != waiting_.end())
    return;
  // An alert on screen, or waiting for it, is kept by the app until it is dismissed.
  alert->retain();
  if (showing_) {
    // Waiting alerts are shown in the order they were shown.
    waiting_.push_back(alert);
    return;
  }
  showing_ = alert;
  host::Json buttons = host::Json::array();
  for (const std::string& b : alert->buttons) buttons.push_back(b);
  proc_.world().record(proc_.name(), "alertShown",
                       {{"title", alert->title},
                        {"message", alert->message},
                        {"buttons", buttons},
                        {"delegate", alert->delegate ? alert->delegate->describe() : nullptr},
                        {"tag", alert->tag}});
}

// Throws when no alert is showing or the index is out of range. Example: buttons [Cancel, OK]
// accept only 0 and 1.
void SettingsUi::dismissAlert(int64_t index) {
  AlertObject* alert = showing_;
  if (!alert) throw std::logic_error("no alert is showing");
  if (index < 0 || index >= int64_t(alert->buttons.size()))
    throw std::logic_error("the alert '" + alert->title + "' has no button " +
                           std::to_string(index) + " (it has " +
                           std::to_string(alert->buttons.size()) + ")");
  // showing_ is cleared before the delegate is called, so an alert the delegate shows goes
  // straight on screen. The queue is resumed only if nothing has taken the screen by then.
  showing_ = nullptr;
  proc_.world().record(
      proc_.name(), "alertDismissed",
      {{"title", alert->title}, {"index", index}, {"button", alert->buttons[size_t(index)]}});
  // The three delegate messages go out in this order, each only if the delegate responds to it.
  if (Id delegate = alert->delegate)
    for (const char* name :
         {"alertView:clickedButtonAtIndex:", "alertView:willDismissWithButtonIndex:",
          "alertView:didDismissWithButtonIndex:"})
      if (host::send<bool(Sel)>(delegate, host::sels::respondsToSelector(), host::sel(name)))
        host::send<void(Id, long)>(delegate, host::sel(name), alert, long(index));
  // Released only after the delegate calls, so the alert stays alive while they run.
  alert->release();
  if (!showing_ && !waiting_.empty()) {
    // The queued alert still holds the reference from its first show. Releasing that after show
    // takes a new one leaves it with exactly one hold.
    AlertObject* next = waiting_.front();
    waiting_.pop_front();
    show(next);
    next->release();  // show took its own hold
  }
}

}  // namespace sim
