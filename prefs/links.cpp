// The pane's rows that leave the settings: share the product, follow its makers on Twitter, visit
// Skylarch, and get the two optional packages from Cydia. None of them touches the settings file.
#include <optional>
#include <string>

#include "host/foundation.h"
#include "host/image.h"
#include "host/loader.h"
#include "host/message.h"
#include "host/runtime.h"
#include "prefs/pane_actions.h"

namespace tactora {

namespace {

using host::Id;
using host::PArray;
using host::PValue;
using host::Sel;

constexpr const char* kShareText =
    "I'm loving Tactora by @brindleFox! Give your iPhone home button a break! Check it out on "
    "Cydia!";
// A follow without a Twitter app shows the profile's web address instead of opening it.
constexpr const char* kProfilePage = "https://twitter.com/";
constexpr const char* kSkylarchPage = "https://skylarch.example.com/";
constexpr const char* kAppListPackage = "cydia://package/applist";
constexpr const char* kFlipControlCenterPackage = "cydia://package/com.ashgrove.flipcontrolcenter";
// Marks the AppList install alert, the only alert whose dismissal does anything.
constexpr int64_t kInstallAlertTag = 1000;
constexpr int64_t kInstallButton = 1;
// Where the share sheet's popover points on a large screen, inside the row's cell.
constexpr host::CGRect kShareAnchor{{100.0, 0}, {0, 0}};

// The Twitter apps, in the order they are tried: the link that tells whether one is installed,
// and the start of its link to a profile, which the handle completes.
struct TwitterClient {
  const char* probe;
  const char* profile;
};
constexpr TwitterClient kTwitterClients[] = {
    {"tweetie://", "tweetie:@"},
    {"tweetbot://", "tweetbot:///user_profile/"},
    {"tweetings://", "tweetings:///user?screen_name="},
    {"echofon://", "echofon:///user_timeline?"},
};

Id link(const std::string& text) {
  return host::send<Id(std::string)>(host::objc_getClass("NSURL"), host::sel("URLWithString:"),
                                     text);
}

Id application() {
  return host::send<Id()>(host::objc_getClass("UIApplication"), host::sel("sharedApplication"));
}

// Whether the link opened is nobody's concern: a link no app takes simply shows nothing.
void open(const std::string& text) {
  host::send<bool(Id)>(application(), host::sel("openURL:"), link(text));
}

// A constant of UIKit's that may be missing on the running platform, as a weak-linked symbol.
std::optional<std::string> activityType(const char* name) {
  const host::Symbol* symbol = host::dlsym(host::RTLD_DEFAULT, name);
  if (!symbol) return std::nullopt;
  return host::symbolAs<std::string()>(*symbol)();
}

Id newAlert(const std::string& title, const std::string& message, Id delegate,
            const std::string& cancel, PArray others) {
  Id alert = host::send<Id()>(host::objc_getClass("UIAlertView"), host::sels::alloc());
  return host::send<Id(std::string, std::string, Id, std::string, PValue)>(
      alert, host::sel("initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:"),
      title, message, delegate, cancel, PValue(std::move(others)));
}

void showShareLove(Id self, Sel, Id row) {
  Id cell = host::send<Id(Id)>(self, host::sel("cachedCellForSpecifier:"), row);
  Id sheet = host::send<Id()>(host::objc_getClass("UIActivityViewController"), host::sels::alloc());
  sheet =
      host::send<Id(PValue, Id)>(sheet, host::sel("initWithActivityItems:applicationActivities:"),
                                 PValue(PArray{kShareText}), nullptr);
  Id popover = host::send<Id()>(sheet, host::sel("popoverPresentationController"));
  host::send<void(Id)>(popover, host::sel("setSourceView:"), cell);
  host::send<void(host::CGRect)>(popover, host::sel("setSourceRect:"), kShareAnchor);
  // Sharing goes to people and apps: beaming to a nearby phone or copying the text is left out.
  PArray excluded;
  if (auto airDrop = activityType("UIActivityTypeAirDrop")) excluded.push_back(*airDrop);
  if (auto copy = activityType("UIActivityTypeCopyToPasteboard")) excluded.push_back(*copy);
  host::send<void(PValue)>(sheet, host::sel("setExcludedActivityTypes:"),
                           PValue(std::move(excluded)));
  Id presenter = host::send<Id()>(self, host::sel("navigationController"));
  if (!presenter) presenter = self;
  host::send<void(Id, bool, const host::dispatch_block_t*)>(
      presenter, host::sel("presentViewController:animated:completion:"), sheet, true, nullptr);
}

// Opens the profile in the first Twitter app that is installed; without one, the alert only
// tells where the profile is, and nothing opens.
void follow(const std::string& handle) {
  Id app = application();
  for (const TwitterClient& client : kTwitterClients)
    if (host::send<bool(Id)>(app, host::sel("canOpenURL:"), link(client.probe))) {
      open(client.profile + handle);
      return;
    }
  Id alert = newAlert("Follow @" + handle, kProfilePage + handle, nullptr, "Dismiss", {});
  host::send<void()>(alert, host::sel("show"));
}

void dunmarrow(Id, Sel, Id) { follow("dunmarrow"); }
void pimlott(Id, Sel, Id) { follow("Oltmark"); }

void checkoutSkylarch(Id, Sel, Id) { open(kSkylarchPage); }

void openApplist(Id self, Sel, Id) {
  Id alert = newAlert("AppList", translate(self, "APPLIST_INSTALL"), self, "Cancel", {"Yes"});
  host::send<void(int64_t)>(alert, host::sel("setTag:"), kInstallAlertTag);
  host::send<void()>(alert, host::sel("show"));
}

void alertDismissed(Id, Sel, Id alert, int64_t index) {
  if (index == kInstallButton && host::send<int64_t()>(alert, host::sel("tag")) == kInstallAlertTag)
    open(kAppListPackage);
}

void openFCC(Id, Sel, Id) { open(kFlipControlCenterPackage); }

}  // namespace

void addLinkActions(host::Class* cls) {
  auto action = [cls](const char* name, void (*fn)(Id, Sel, Id)) {
    host::class_addMethod(cls, host::sel(name), host::makeImp<void(Id)>(fn), "v@:@");
  };
  action("showShareLove:", showShareLove);
  action("dunmarrow:", dunmarrow);
  action("pimlott:", pimlott);
  action("checkoutSkylarch:", checkoutSkylarch);
  action("openApplist:", openApplist);
  host::class_addMethod(cls, host::sel("alertView:didDismissWithButtonIndex:"),
                        host::makeImp<void(Id, int64_t)>(alertDismissed), "v@:@q");
  action("openFCC:", openFCC);
}

}  // namespace tactora
