// The Settings app's Preferences framework, as far as a settings pane uses it: rows
// (`PSSpecifier`), the list controller a pane subclasses (`PSListController`) and the bundle a
// controller's resources live in (`NSBundle`). Defined in the Settings app's process only.
//
// Message signatures (receiver and selector left out); names, titles and keys are NSStrings,
// values the Foundation objects of property-list values:
//
//   PSSpecifier       name                           id()    (nil: the row has none)
//                     setName:                       void(id)
//                     cellType                       long()
//                     properties                     id()    (an NSDictionary, a copy)
//                     propertyForKey:                id(id)  (nil when absent)
//                     setProperty:forKey:            void(id, id)  (nil removes the property)
//                     titleDictionary                id()    (an NSDictionary, or nil)
//                     setTitleDictionary:            void(id)  (nil or no dictionary: none)
//                     target                         id()
//                     action                         SEL()   (null when it has none)
//   PSListController  specifiers                     id()    (its `_specifiers`, or nil)
//   (a UIViewController)
//                     loadSpecifiersFromPlistName:target:
//                                                    id(id, id)  (an NSArray of rows)
//                     bundle                         id()    (an NSBundle)
//                     readPreferenceValue:           id(id)  (the value, or nil for none)
//                     setPreferenceValue:specifier:  void(id, id)  (nil: no value, ignored)
//                     cachedCellForSpecifier:        id(id)  (the row's PSTableCell, made once
//                                                    per row and controller; nil for no row)
//   PSTableCell       specifier                      id()    (the row it shows)
//   NSBundle          bundlePath                     id()
//                     localizedStringForKey:value:table:
//                                                    id(id, id, id)  (nil table: the default)
//
// `_specifiers` is an instance variable of PSListController of type id: an NSArray of rows once
// built, nil before.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/object.h"
#include "host/plist.h"
#include "host/trace.h"
#include "sim/settings/uikit.h"

namespace host {
class Process;
}

namespace sim {

// The text stored under `key`, or null when absent or not text.
const std::string* stringAt(const host::PDict& d, const std::string& key);

// The framework's cell types, as the resource names them ("cell" = "PSSwitchCell") and as
// `cellType` answers them.
enum CellType : int64_t {
  kGroupCell = 0,
  kLinkCell = 1,
  kLinkListCell = 2,
  kListItemCell = 3,
  kTitleValueCell = 4,
  kSliderCell = 5,
  kSwitchCell = 6,
  kStaticTextCell = 7,
  kEditTextCell = 8,
  kSegmentCell = 9,
  kGiantIconCell = 10,
  kGiantCell = 11,
  kSecureEditTextCell = 12,
  kButtonCell = 13,
  kEditTextViewCell = 14,
};
// The cell type a resource's "cell" names; a group cell for a missing or unknown name.
int64_t cellTypeNamed(const std::string& name);
// The name of a cell type, or nothing for a type the framework does not have.
std::optional<std::string> cellTypeName(int64_t type);

// A row.
class SpecifierObject : public host::Object {
 public:
  using Object::Object;
  std::string name;
  int64_t cellType = kGroupCell;
  // Every entry of the row's resource item, as the framework keeps them ("key", "default",
  // "PostNotification", "footerText", ...).
  host::PDict properties;
  // Value -> title of a choice row, keyed by `titleKey` of the value.
  std::optional<host::PDict> titles;
  host::Id target = nullptr;
  // The message a tap on the row sends to its target, with the row: the resource's "action".
  host::Sel action = nullptr;
};

// A list controller: the pane's class inherits from it.
class ListControllerObject : public ViewControllerObject {
 public:
  using ViewControllerObject::ViewControllerObject;
  std::string bundlePath;  // the folder of the bundle the controller's class came from
  host::Id bundle = nullptr;
  // The framework's own store of values, used only by a controller that does not handle
  // readPreferenceValue: / setPreferenceValue:specifier: itself. It lives as long as the
  // controller and is never written to any file.
  host::PDict ownValues;
  // Each row's table cell, by row; the controller owns its cells and its bundle.
  std::map<host::Id, host::Id> cells;
  void releaseHeld() override {
    std::map<host::Id, host::Id> held;
    held.swap(cells);
    for (auto& [row, cell] : held) cell->release();
    if (bundle) bundle->release();
    bundle = nullptr;
    ViewControllerObject::releaseHeld();
  }
};

class BundleObject : public host::Object {
 public:
  using Object::Object;
  std::string path;
  // Strings tables by name, each read once; nothing for a table the bundle lacks.
  std::map<std::string, std::shared_ptr<const host::PDict>> tables;
};

// Defines NSBundle, PSSpecifier, PSTableCell and PSListController in the Settings app's process,
// after UIKit's view controllers and cells (SettingsUi::define).
void definePreferencesFramework(host::Process& settings);

// A row made by the Settings app itself (not from a resource), inside the running process;
// autoreleased, as a constructor's object is.
SpecifierObject* makeSpecifier(std::string name, int64_t cellType, host::PDict properties,
                               host::Id target);

// How a choice row keys its titles by value: numbers by their shortest decimal text (1 and 1.0
// alike give "1", as NSNumber compares them equal), booleans as 1 or 0, strings as themselves.
std::string titleKey(const host::PValue& value);

// A row as the Settings app shows it: its name, cell, key, current value (and that value's title
// on a choice row), footer, choices and the action a tap on it sends.
host::Json describeRow(host::Id row, const std::optional<host::PValue>& value);

}  // namespace sim
