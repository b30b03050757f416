// UIKit in the Settings app, as far as a settings pane reaches beyond its rows: links opened
// through the application (`NSURL`, `-[UIApplication canOpenURL:]`, `openURL:`), view controllers
// presented over the pane (the share sheet, `UIActivityViewController`, with its popover anchor)
// and alerts (`UIAlertView`). Defined in the Settings app's process only; the user's side (which
// apps handle which links, tapping an alert's button, closing the share sheet) is `SettingsUi`.
//
// Message signatures (receiver and selector left out):
//
//   NSURL              +URLWithString:         host::Id(std::string)  (nil for a malformed link)
//                      absoluteString          std::string()
//                      scheme                  std::string()  (lower case; empty when none)
//   UIApplication      canOpenURL:             bool(host::Id)
//                      openURL: (traced)       bool(host::Id)
//   UIViewController   navigationController    host::Id()
//                      presentViewController:animated:completion: (traced)
//                                              void(host::Id, bool, const host::dispatch_block_t*)
//                                              (the block, or null for none)
//                      presentedViewController host::Id()
//                      popoverPresentationController
//                                              host::Id()
//   UIActivityViewController
//                      initWithActivityItems:applicationActivities:
//                                              host::Id(host::PValue, host::Id)
//                                              (the items as a property-list array; an NSArray
//                                              of activities, or nil)
//                      setExcludedActivityTypes:
//                                              void(host::PValue)  (an array of type strings)
//                      excludedActivityTypes   host::PValue()
//   UIPopoverPresentationController
//                      setSourceView:          void(host::Id)
//                      setSourceRect:          void(host::CGRect)
//   UIAlertView        initWithTitle:message:delegate:cancelButtonTitle:otherButtonTitles:
//                                              host::Id(std::string, std::string, host::Id,
//                                                       std::string, host::PValue)
//                                              (an empty cancel title: no cancel button; the
//                                              other titles as a property-list array, where the
//                                              platform takes a nil-terminated list)
//                      setTag:                 void(int64_t)
//                      tag                     int64_t()
//                      title, message          std::string()
//                      delegate                host::Id()
//                      numberOfButtons         int64_t()
//                      cancelButtonIndex       int64_t()  (-1 when there is none)
//                      buttonTitleAtIndex:     std::string(int64_t)
//                      show (traced)           void()
//
// The alert's delegate learns of a dismissal through the optional messages
// alertView:clickedButtonAtIndex:, alertView:willDismissWithButtonIndex: and
// alertView:didDismissWithButtonIndex:, each void(host::Id, int64_t), sent only when it answers
// them. Buttons are numbered as the platform numbers them: the cancel button 0, the other
// buttons from 1 (from 0 when there is no cancel button).
//
// The activity type constants are data symbols of the system image "UIKit", found with
// host::dlsym: each is exported as a function std::string() answering the constant's value. A
// constant the platform lacks is absent, as a weak-linked symbol is null.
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
  host::Id popover = nullptr;  // made on first use
};

class ActivityViewObject : public ViewControllerObject {
 public:
  using ViewControllerObject::ViewControllerObject;
  host::PArray items;
  host::Id applicationActivities = nullptr;
  host::PArray excluded;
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
  void present(host::Id presenter, host::Id controller, const host::dispatch_block_t* completion);
  void show(AlertObject* alert);

  host::Process& proc_;
  std::vector<std::string> urlSchemes_;
  bool airDropActivity_;
  bool padIdiom_;
  host::Id navigation_ = nullptr;
  host::Id presented_ = nullptr;
  AlertObject* showing_ = nullptr;
  std::deque<AlertObject*> waiting_;
};

}  // namespace sim
