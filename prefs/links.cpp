// The pane's rows that leave the settings: share the product, follow its makers on Twitter, visit
// Skylarch, and get the two optional packages from Cydia. None of them touches the settings file.
#include <ios/coregraphics.h>
#include <ios/dlfcn.h>
#include <ios/encoding.h>
#include <ios/foundation.h>
#include <ios/objc.h>

#include "prefs/pane_actions.h"

namespace tactora {

namespace {

using ios::id;
using ios::nil;
using ios::SEL;

constexpr char kShareText[] =
    "I'm loving Tactora by @brindleFox! Give your iPhone home button a break! Check it out on "
    "Cydia!";
// A follow without a Twitter app shows the profile's web address instead of opening it.
constexpr char kProfilePage[] = "https://twitter.com/";
constexpr char kSkylarchPage[] = "https://skylarch.example.com/";
constexpr char kAppListPackage[] = "cydia://package/applist";
constexpr char kFlipControlCenterPackage[] = "cydia://package/com.ashgrove.flipcontrolcenter";
// Marks the AppList install alert, the only alert whose dismissal does anything.
constexpr long kInstallAlertTag = 1000;
constexpr long kInstallButton = 1;
// Where the share sheet's popover points on a large screen, inside the row's cell.
constexpr ios::CGRect kShareAnchor{{100.0, 0}, {0, 0}};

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

// An NSString of text that is not a literal.
id stringWith(const char* text) {
  return ios::msgSend<id(const char*)>(ios::objc_getClass("NSString"), sel("stringWithUTF8String:"),
                                       text);
}

id joined(id text, id more) {
  return ios::msgSend<id(id)>(text, sel("stringByAppendingString:"), more);
}

id link(id text) {
  return ios::msgSend<id(id)>(ios::objc_getClass("NSURL"), sel("URLWithString:"), text);
}

id application() {
  return ios::msgSend<id()>(ios::objc_getClass("UIApplication"), sel("sharedApplication"));
}

// Whether the link opened is nobody's concern: a link no app takes simply shows nothing.
void open(id text) { ios::msgSend<bool(id)>(application(), sel("openURL:"), link(text)); }

// A constant of UIKit's that may be missing on the running platform, as a weak-linked symbol:
// added to `types` when the platform has it.
void addActivityType(id types, const char* name) {
  id* constant = ios::symbolAs<id>(ios::RTLD_DEFAULT, name);
  if (constant && *constant) ios::msgSend<void(id)>(types, sel("addObject:"), *constant);
}

// An alert to show (the caller shows and releases it) with at most one other button; `other` is
// nil for none. UIAlertView's first other-button title is a named argument: on arm64 it travels
// in a register and only the list after it on the stack, so it is passed as one.
id newAlert(id title, id message, id delegate, id cancel, id other) {
  id alert = ios::msgSend<id()>(ios::objc_getClass("UIAlertView"), sel("alloc"));
  return ios::msgSend<id(id, id, id, id, id, ...)>(
      alert, sel("initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:"), title,
      message, delegate, cancel, other, nil);
}

void showAndRelease(id alert) {
  ios::msgSend<void()>(alert, sel("show"));
  ios::msgSend<void()>(alert, sel("release"));
}

void showShareLove(id self, SEL, id row) {
  id cell = ios::msgSend<id(id)>(self, sel("cachedCellForSpecifier:"), row);
  id sheet = ios::msgSend<id()>(ios::objc_getClass("UIActivityViewController"), sel("alloc"));
  id items = ios::msgSend<id(id, ...)>(ios::objc_getClass("NSArray"), sel("arrayWithObjects:"),
                                       ios::NSSTR(kShareText), nil);
  sheet = ios::msgSend<id(id, id)>(sheet, sel("initWithActivityItems:applicationActivities:"),
                                   items, nil);
  id popover = ios::msgSend<id()>(sheet, sel("popoverPresentationController"));
  ios::msgSend<void(id)>(popover, sel("setSourceView:"), cell);
  ios::msgSend<void(ios::CGRect)>(popover, sel("setSourceRect:"), kShareAnchor);
  // Sharing goes to people and apps: beaming to a nearby phone or copying the text is left out.
  id excluded = ios::msgSend<id()>(ios::objc_getClass("NSMutableArray"), sel("array"));
  addActivityType(excluded, "UIActivityTypeAirDrop");
  addActivityType(excluded, "UIActivityTypeCopyToPasteboard");
  ios::msgSend<void(id)>(sheet, sel("setExcludedActivityTypes:"), excluded);
  id presenter = ios::msgSend<id()>(self, sel("navigationController"));
  if (!presenter) presenter = self;
  ios::msgSend<void(id, bool, id)>(presenter, sel("presentViewController:animated:completion:"),
                                   sheet, true, nil);
  ios::msgSend<void()>(sheet, sel("release"));
}

// Opens the profile in the first Twitter app that is installed; without one, the alert only
// tells where the profile is, and nothing opens.
void follow(id handle) {
  id app = application();
  for (const TwitterClient& client : kTwitterClients)
    if (ios::msgSend<bool(id)>(app, sel("canOpenURL:"), link(stringWith(client.probe)))) {
      open(joined(stringWith(client.profile), handle));
      return;
    }
  showAndRelease(newAlert(joined(ios::NSSTR("Follow @"), handle),
                          joined(ios::NSSTR(kProfilePage), handle), nil, ios::NSSTR("Dismiss"),
                          nil));
}

void dunmarrow(id, SEL, id) { follow(ios::NSSTR("dunmarrow")); }
void pimlott(id, SEL, id) { follow(ios::NSSTR("Oltmark")); }

void checkoutSkylarch(id, SEL, id) { open(ios::NSSTR(kSkylarchPage)); }

void openApplist(id self, SEL, id) {
  id alert = newAlert(ios::NSSTR("AppList"), translate(self, ios::NSSTR("APPLIST_INSTALL")), self,
                      ios::NSSTR("Cancel"), ios::NSSTR("Yes"));
  ios::msgSend<void(long)>(alert, sel("setTag:"), kInstallAlertTag);
  showAndRelease(alert);
}

void alertDismissed(id, SEL, id alert, long index) {
  if (index == kInstallButton && ios::msgSend<long()>(alert, sel("tag")) == kInstallAlertTag)
    open(ios::NSSTR(kAppListPackage));
}

void openFCC(id, SEL, id) { open(ios::NSSTR(kFlipControlCenterPackage)); }

void addAction(ios::Class cls, const char* name, void (*fn)(id, SEL, id)) {
  ios::class_addMethod(cls, sel(name), ios::imp(fn), ios::methodTypeEncoding<void(id)>());
}

}  // namespace

void showNotice(id controller, const char* textKey) {
  showAndRelease(newAlert(ios::NSSTR("Tactora"), translate(controller, stringWith(textKey)), nil,
                          ios::NSSTR("Dismiss"), nil));
}

void addLinkActions(ios::Class cls) {
  addAction(cls, "showShareLove:", showShareLove);
  addAction(cls, "dunmarrow:", dunmarrow);
  addAction(cls, "pimlott:", pimlott);
  addAction(cls, "checkoutSkylarch:", checkoutSkylarch);
  addAction(cls, "openApplist:", openApplist);
  ios::class_addMethod(cls, sel("alertView:didDismissWithButtonIndex:"), ios::imp(&alertDismissed),
                       ios::methodTypeEncoding<void(id, long)>());
  addAction(cls, "openFCC:", openFCC);
}

}  // namespace tactora
