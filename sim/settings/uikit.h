// UIKit in the Settings app, as far as a settings pane reaches beyond its rows: links opened
// through the application (`NSURL`, `-[UIApplication canOpenURL:]`, `openURL:`), view controllers
// presented over the pane (the share sheet, `UIActivityViewController`, with its popover anchor)
// and alerts (`UIAlertView`). Defined in the Settings app's process only; the user's side (which
// apps handle which links, tapping an alert's button, closing the share sheet) is `SettingsUi`.
//
// Message signatures (receiver and selector left out); texts are NSStrings:
//
//   NSURL              +URLWithString:         id(id)  (nil for a malformed link)
//                      absoluteString          id()
//                      scheme                  id()  (lower case; nil when none)
//   UIApplication      canOpenURL:             bool(id)
//                      openURL: (traced)       bool(id)
//   UIViewController   navigationController    id()
//                      presentViewController:animated:completion: (traced)
//                                              void(id, bool, id)  (the completion block
//                                              (ios::Block_createWithFunction), or nil)
//                      presentedViewController id()
//                      popoverPresentationController
//                                              id()
//   UIActivityViewController
//                      initWithActivityItems:applicationActivities:
//                                              id(id, id)  (an NSArray of items; an NSArray
//                                              of activities, or nil)
//                      setExcludedActivityTypes:
//                                              void(id)  (an NSArray of type strings)
//                      excludedActivityTypes   id()
//   UIPopoverPresentationController
//                      setSourceView:          void(id)
//                      setSourceRect:          void(CGRect)
//   UIAlertView        initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:
//                                              id(id, id, id, id, id, ...)  (nil or an empty
//                                              cancel title: no cancel button; the first other
//                                              title named, nil for none, the rest a
//                                              nil-terminated list)
//                      setTag:                 void(long)
//                      tag                     long()
//                      title, message          id()
//                      delegate                id()
//                      numberOfButtons         long()
//                      cancelButtonIndex       long()  (-1 when there is none)
//                      buttonTitleAtIndex:     id(long)  (nil for no such button)
//                      show (traced)           void()
//
// The alert's delegate learns of a dismissal through the optional messages
// alertView:clickedButtonAtIndex:, alertView:willDismissWithButtonIndex: and
// alertView:didDismissWithButtonIndex:, each void(id, long), sent only when it answers them.
// Buttons are numbered as the platform numbers them: the cancel button 0, the other buttons from
// 1 (from 0 when there is no cancel button).
//
// The activity type constants are exported variables of the system image "UIKit", each holding
// its NSString (ios::symbolAs<ios::id>). A constant the platform lacks is absent, as a
// weak-linked symbol is null.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/foundation.h"
#include "host/object.h"
#include "host/plist.h"
#include "host/trace.h"

namespace host {
class Process;
}

namespace sim {

inline constexpr const char* kActivityTypeAirDrop = "com.apple.UIKit.activity.AirDrop";
inline constexpr const char* kActivityTypeCopyToPasteboard =
    "com.apple.UIKit.activity.CopyToPasteboard";

// An NSURL; it shows in the trace as its text.
class UrlObject : public host::Object {
 public:
  using Object::Object;
  std::string text;
  host::Json describe() const override { return text; }
};

class ViewControllerObject : public host::Object {
 public:
  using Object::Object;
  host::Id navigationController = nullptr;
  host::Id popover = nullptr;  // made on first use, owned
  void releaseHeld() override {
    if (popover) popover->release();
    popover = nullptr;
  }
};

class ActivityViewObject : public ViewControllerObject {
 public:
  using ViewControllerObject::ViewControllerObject;
  host::PArray items;
  host::Id applicationActivities = nullptr;  // retained
  host::PArray excluded;
  void releaseHeld() override {
    if (applicationActivities) applicationActivities->release();
    applicationActivities = nullptr;
    ViewControllerObject::releaseHeld();
  }
};

class PopoverObject : public host::Object {
 public:
  using Object::Object;
  host::Id sourceView = nullptr;
  std::optional<host::CGRect> sourceRect;
};

// A table cell; the Settings app's cells show a row.
class CellObject : public host::Object {
 public:
  using Object::Object;
  host::Id row = nullptr;
};

// A UIAlertView; it shows in the trace as {title, tag}.
class AlertObject : public host::Object {
 public:
  using Object::Object;
  std::string title;
  std::string message;
  host::Id delegate = nullptr;
  std::vector<std::string> buttons;  // in index order
  bool hasCancel = false;
  int64_t tag = 0;
  host::Json describe() const override;
};

// What the Settings app shows over its panes, and the user's hand on it.
class SettingsUi {
 public:
  // `urlSchemes`: the link schemes that installed apps handle, besides http and https, which
  // Safari handles. `airDropActivity`: whether UIKit has the AirDrop activity type. `padIdiom`:
  // the share sheet is a popover pointing at its anchor (on a phone it rises from the bottom).
  SettingsUi(host::Process& process, std::vector<std::string> urlSchemes, bool airDropActivity,
             bool padIdiom);
  SettingsUi(const SettingsUi&) = delete;
  SettingsUi& operator=(const SettingsUi&) = delete;

  // Defines the classes above and the system image "UIKit" in the process; inside it.
  void define();
  // The Settings app's navigation controller, into which it pushes the panes; made on first use,
  // inside the process.
  host::Id navigationController();

  // The user taps button `index` of the alert showing: `alertDismissed` is recorded, the
  // delegate is told, and the next waiting alert shows. Throws std::logic_error when no alert
  // shows or it has no such button. Inside the process.
  void dismissAlert(int64_t index);
  // The user closes the view controller presented over the pane (the share sheet): records
  // `sheetDismissed`. Throws std::logic_error when none is presented. Inside the process.
  void dismissSheet();

  // The app that handles a link scheme (lower case), or nothing.
  std::optional<std::string> appFor(const std::string& scheme) const;

 private:
  void defineLinks();
  void defineViewControllers();
  void defineAlerts();
  void present(host::Id presenter, host::Id controller, host::Id completion);
  void show(AlertObject* alert);

  host::Process& proc_;
  std::vector<std::string> urlSchemes_;
  bool airDropActivity_;
  bool padIdiom_;
  // The exported activity type constants.
  host::Id airDropType_ = nullptr;
  host::Id copyType_ = nullptr;
  host::Id navigation_ = nullptr;
  host::Id presented_ = nullptr;
  AlertObject* showing_ = nullptr;
  std::deque<AlertObject*> waiting_;
};

}  // namespace sim
