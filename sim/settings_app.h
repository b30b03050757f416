// The Settings app process ("Preferences"): the Preferences framework and UIKit's links, share
// sheet and alerts, the plug-in's settings pane when its bundle is installed, and the pane the
// user has open.
#pragma once

#include <string>

#include "host/plist.h"
#include "host/process.h"
#include "host/trace.h"
#include "host/world.h"
#include "sim/device.h"
#include "sim/settings/uikit.h"

namespace sim {

// The plug-in's settings, as the pane writes them.
inline constexpr const char* kSettingsFile =
    "/var/mobile/Library/Preferences/com.brindlefox.tactora.plist";

// Where the Settings app finds the entries of third-party panes, one property list each:
// {entry = {bundle = NAME; label = TITLE; ...}}. The bundle NAME lives in
// "/Library/PreferenceBundles/NAME.bundle", whose Info.plist names its executable
// (CFBundleExecutable, NAME when absent) and its list controller class (NSPrincipalClass).
inline constexpr const char* kPaneEntriesFolder = "/Library/PreferenceLoader/Preferences";
inline constexpr const char* kPaneBundlesFolder = "/Library/PreferenceBundles";
// The entry of the plug-in's own pane.
inline constexpr const char* kPaneEntry = "Tactora";

class SettingsApp {
 public:
  // Starts "Preferences": UIKit's links, share sheet and alerts as `config` describes the phone
  // (its installed link schemes, the AirDrop activity type, its idiom), the Preferences
  // framework, its injected plug-ins, then its application object.
  SettingsApp(host::World& world, const DeviceConfig& config);
  SettingsApp(const SettingsApp&) = delete;
  SettingsApp& operator=(const SettingsApp&) = delete;

  host::Process& process() { return proc_; }

  // Opens the plug-in's pane afresh, as a tap on its entry does: loads the bundle's executable
  // (once per process), makes a new controller of the principal class (alloc, then init), asks it
  // for `specifiers` and shows every row, reading the value of each row that has a "key" with
  // readPreferenceValue: on the row's target. Records `paneShown` and answers the rows as
  // `describeRow` gives them. Answers null, records nothing and keeps any open pane when the pane
  // is not installed (no entry, no bundle, no image, or a principal class that is no list
  // controller).
  host::Json openPane();

  // The user changes a setting. Records `settingChanged` either way.
  //
  // With the pane installed, the value goes through it: the open pane (opened first when none is
  // open, which records `paneShown`) gets setPreferenceValue:specifier: with its row whose "key"
  // is `key`. That row's "PostNotification" decides what the pane posts; `notification` stands
  // for it: when they differ, the pane is handed a copy of the row that names `notification`
  // instead (none when empty), as if the resource's row said so. A key that no row edits (the
  // per-app keys, which another list edits) goes through a row made for it, with that key and
  // `notification`.
  //
  // Without the pane, the Settings app does what the pane would: read the file (an absent or
  // unreadable one reads as empty), set the key, write the file atomically, then post
  // `notification` (none when empty) as a Darwin notification.
  void paneSet(const std::string& key, const host::PValue& value, const std::string& notification);

  // The user taps a row of the open pane (opened first when none is open, which records
  // `paneShown`): the first row whose shown name is `name`, else the first whose resource label
  // is `name`. Records `paneRowTapped`, then sends the row's action, if it has one, to the row's
  // target (the pane when it has none) with the row. Throws std::logic_error when the pane is
  // not installed or shows no such row.
  void tapRow(const std::string& name);
  // The user taps button `index` of the alert showing, or closes the share sheet; see SettingsUi.
  void dismissAlert(int64_t index);
  void dismissSheet();

 private:
  host::Process& proc_;
  SettingsUi ui_;
  host::Id pane_ = nullptr;  // the open pane's controller
};

}  // namespace sim
