/*
 * Runs the Settings app process and drives the plug-in's pane inside it. The constructor builds
 * the process in a fixed order (UIKit pieces, the Preferences framework, injected images, then the
 * shared UIApplication) and records that it started. openPane finds the pane through its entry
 * property list and its bundle's Info.plist, loads the executable, builds a list controller and
 * reads each keyed row's value. It keeps that controller in pane_; paneSet and tapRow open the
 * pane on demand and then work through the rows the controller answers for `specifiers`. When no
 * pane is installed, paneSet writes the settings file itself and posts the Darwin notification.
 */
#include "sim/settings_app.h"

#include <optional>
#include <stdexcept>
#include <typeinfo>

#include "host/foundation.h"
#include "host/loader.h"
#include "host/message.h"
#include "host/notify.h"
#include "host/trace_hook.h"
#include "sim/settings/preferences.h"

namespace sim {

namespace {

// The paths openPane needs from an entry and its bundle: the bundle folder, the executable's file
// name inside it, and the name of the list controller class to instantiate.
struct PaneBundle {
  std::string folder;
  std::string executable;
  std::string principalClass;
};

// Answers nullopt at the first missing piece: no entry file, no "entry" dictionary, an absent or
// empty "bundle", no Info.plist, or no NSPrincipalClass. Only CFBundleExecutable has a fallback,
// the bundle name, so bundle "X" with no executable key loads
// "/Library/PreferenceBundles/X.bundle/X".
std::optional<PaneBundle> findPane(const host::World& world, const std::string& entryName) {
  auto entryFile = host::sharedDictionaryAtPath(
      world.root(), std::string(kPaneEntriesFolder) + "/" + entryName + ".plist");
  if (!entryFile) return std::nullopt;
  auto entry = entryFile->find("entry");
  if (entry == entryFile->end() || !entry->second.dict()) return std::nullopt;
  const std::string* bundle = stringAt(*entry->second.dict(), "bundle");
  if (!bundle || bundle->empty()) return std::nullopt;
  PaneBundle pane;
  pane.folder = std::string(kPaneBundlesFolder) + "/" + *bundle + ".bundle";
  auto info = host::sharedDictionaryAtPath(world.root(), pane.folder + "/Info.plist");
  if (!info) return std::nullopt;
  const std::string* principal = stringAt(*info, "NSPrincipalClass");
  if (!principal) return std::nullopt;
  pane.principalClass = *principal;
  const std::string* executable = stringAt(*info, "CFBundleExecutable");
  pane.executable = executable ? *executable : *bundle;
  return pane;
}

// A null object, or a runtime that has no PSSpecifier class, counts as no row.
bool isRow(host::Id obj) {
  host::Class* rowClass = host::objc_getClass("PSSpecifier");
  return obj && rowClass && obj->isa()->isSubclassOf(rowClass);
}

// Asks the controller for `specifiers` on every call, so each caller sees the list as it is now.
// Entries that are not PSSpecifier instances are dropped, which is what makes the static_cast
// below hold.
std::vector<SpecifierObject*> rowsOf(host::Id controller) {
  std::vector<SpecifierObject*> rows;
  host::Id list = host::send<host::Id()>(controller, host::sel("specifiers"));
  const uint64_t n = host::send<uint64_t()>(list, host::sel("count"));
  for (uint64_t i = 0; i < n; ++i) {
    host::Id row = host::send<host::Id(uint64_t)>(list, host::sel("objectAtIndex:"), i);
    if (isRow(row)) rows.push_back(static_cast<SpecifierObject*>(row));
  }
  return rows;
}

// The object that handles a row's value: its target, the pane when it has none.
host::Id handlerOf(const SpecifierObject* row, host::Id controller) {
  return row->target ? row->target : controller;
}

// The row through which the user's change reaches the pane (see SettingsApp::paneSet).
SpecifierObject* rowFor(host::Id controller, const std::string& key,
                        const std::string& notification) {
  // Only the first row with a matching "key" is used; later rows with the same key are never
  // considered.
  for (SpecifierObject* row : rowsOf(controller)) {
    const std::string* rowKey = stringAt(row->properties, "key");
    if (!rowKey || *rowKey != key) continue;
    const std::string* posted = stringAt(row->properties, "PostNotification");
    if ((posted ? *posted : std::string()) == notification) return row;
    // The copy keeps the row's name, cell type, target and titles, and only its PostNotification
    // differs. The pane's own row is left untouched, so its list is not altered by a change the
    // user makes.
    host::PDict properties = row->properties;
    if (notification.empty())
      properties.erase("PostNotification");
    else
      properties["PostNotification"] = notification;
    SpecifierObject* copy =
        makeSpecifier(row->name, row->cellType, std::move(properties), row->target);
    copy->titles = row->titles;
    return copy;
  }
  // No row edits this key, so a switch row is made whose target is the pane itself. For example,
  // key "k" with notification "n" gives {key = k; PostNotification = n}.
  host::PDict properties{{"key", key}};
  if (!notification.empty()) properties["PostNotification"] = notification;
  return makeSpecifier(key, kSwitchCell, std::move(properties), controller);
}

}  // namespace

// An idiom of 1 is what makes SettingsUi show the share sheet as a popover. The shared application
// is set only after UIKit, the framework and the injected images are all in place.
SettingsApp::SettingsApp(host::World& world, const DeviceConfig& config)
    : proc_(world.addProcess("Preferences", "com.apple.Preferences")),
      ui_(proc_, config.urlSchemes, config.airDropActivity, config.info.idiom == 1L) {
  proc_.run([this] { ui_.define(); });
  definePreferencesFramework(proc_);
  host::loadInjectedImages(proc_);
  proc_.run([this] {
    host::Runtime& rt = proc_.runtime();
    host::setSharedApplication(proc_, rt.createInstance(rt.getClass("UIApplication")));
  });
  world.record(proc_.name(), "started");
}

host::Json SettingsApp::openPane() {
  return proc_.run([this]() -> host::Json {
    auto pane = findPane(proc_.world(), kPaneEntry);
    // Every early return answers null before pane_ is assigned, so a pane opened earlier stays
    // open.
    if (!pane) return nullptr;
    if (!proc_.loadImage(pane->folder + "/" + pane->executable)) return nullptr;
    host::Class* cls = host::objc_getClass(pane->principalClass);
    host::Class* base = host::objc_getClass("PSListController");
    if (!cls || !base || !cls->isSubclassOf(base)) return nullptr;

    host::Id controller = host::send<host::Id()>(cls, host::sels::alloc());
    // The framework knows which bundle a controller's class came from before the controller
    // runs any code of its own.
    static_cast<ListControllerObject*>(controller)->bundlePath = pane->folder;
    controller = host::send<host::Id()>(controller, host::sels::init());
    // The pane is pushed onto the Settings app's navigation stack.
    static_cast<ListControllerObject*>(controller)->navigationController =
        ui_.navigationController();
    // Each successful call replaces any earlier pane, so later paneSet and tapRow calls drive the
    // newest controller.
    pane_ = controller;

    host::Json shown = host::Json::array();
    for (SpecifierObject* row : rowsOf(controller)) {
      std::optional<host::PValue> value;
      // Rows without a "key" get no value, and describeRow receives nullopt for them.
      if (stringAt(row->properties, "key"))
        value = host::toValue(host::send<host::Id(host::Id)>(
            handlerOf(row, controller), host::sel("readPreferenceValue:"), row));
      shown.push_back(describeRow(row, value));
    }
    proc_.world().record(proc_.name(), "paneShown", {{"pane", kPaneEntry}, {"rows", shown}});
    return shown;
  });
}

void SettingsApp::paneSet(const std::string& key, const host::PValue& value,
                          const std::string& notification) {
  // openPane enters the process on its own, so it is called before this run rather than inside it.
  if (!pane_) openPane();
  proc_.run([&] {
    proc_.world().record(
        proc_.name(), "settingChanged",
        {{"key", key}, {"value", host::toJson(value)}, {"notification", notification}});
    // If pane_ is still null after the attempt above, no pane is installed and the app writes the
    // file itself.
    if (pane_) {
      SpecifierObject* row = rowFor(pane_, key, notification);
      host::send<void(host::Id, host::Id)>(handlerOf(row, pane_),
                                           host::sel("setPreferenceValue:specifier:"),
                                           host::toObject(value), row);
      return;
    }
    // Example: with no file, key "enabled" and value true, the file written holds only {enabled =
    // true}.
    host::PDict dict = host::dictionaryWithContentsOfFile(kSettingsFile).value_or(host::PDict{});
    dict[key] = value;
    host::writeToFile(dict, kSettingsFile, true);
    if (!notification.empty())
      host::CFNotificationCenterPostNotification(host::CFNotificationCenterGetDarwinNotifyCenter(),
                                                 notification.c_str(), nullptr, nullptr, true);
  });
}

void SettingsApp::tapRow(const std::string& name) {
  if (!pane_) openPane();
  // This second check catches a pane that openPane could not install.
  if (!pane_) throw std::logic_error("the pane is not installed: there is no row '" + name + "'");
  proc_.run([&] {
    const std::vector<SpecifierObject*> rows = rowsOf(pane_);
    SpecifierObject* tapped = nullptr;
    // Shown names are searched through all rows before any label is checked, so a later row
    // matched by name wins over an earlier row matched only by label.
    for (SpecifierObject* row : rows)
      if (row->name == name) {
        tapped = row;
        break;
      }
    if (!tapped)
      for (SpecifierObject* row : rows)
        if (const std::string* label = stringAt(row->properties, "label");
            label && *label == name) {
          tapped = row;
          break;
        }
    if (!tapped) throw std::logic_error("the pane shows no row '" + name + "'");
    proc_.world().record(proc_.name(), "paneRowTapped",
                         {{"row", tapped->name},
                          {"action", tapped->action ? host::Json(host::selName(tapped->action))
                                                    : host::Json(nullptr)}});
    // The tap is recorded before this check, so a row without an action still appears in the
    // trace, with action null.
    if (!tapped->action) return;
    // As performSelector:withObject: does, an action that takes no argument is sent without it.
    host::Id target = handlerOf(tapped, pane_);
    // The row is passed as the argument whenever the target has no method for the action or its
    // implementation has any other signature than void().
    const host::Method* m = target->isa()->lookup(tapped->action);
    if (m && m->imp && m->imp->signature() == typeid(void()))
      host::send<void()>(target, tapped->action);
    else
      host::send<void(host::Id)>(target, tapped->action, tapped);
  });
}

void SettingsApp::dismissAlert(int64_t index) {
  proc_.run([&] { ui_.dismissAlert(index); });
}

void SettingsApp::dismissSheet() {
  proc_.run([&] { ui_.dismissSheet(); });
}

}  // namespace sim
