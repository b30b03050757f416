/*
 * Builds the Preferences framework's classes in the Settings app's process: NSBundle with a
 * per-bundle cache of strings tables, PSSpecifier backed by SpecifierObject fields, and
 * PSListController with its cell cache, plist loading and in-memory value store.
 * definePreferencesFramework runs the three define steps inside the process. PSTableCell and
 * PSListController subclass UIKit's UITableViewCell and UIViewController, which they look up by
 * name when defined. Rows come either from a pane's plist resource, which copies each item into
 * properties and derives the titles map, or from makeSpecifier. describeRow turns a row and its
 * current value into trace JSON, using titleKey to find that value's title.
 */
#include "sim/settings/preferences.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "host/foundation.h"
#include "host/message.h"
#include "host/process.h"
#include "host/trace_hook.h"
#include "host/values.h"
#include "host/world.h"

namespace sim {

// A key whose value is present but is not text also gives null, so callers need only one check.
const std::string* stringAt(const host::PDict& d, const std::string& key) {
  auto it = d.find(key);
  return it == d.end() ? nullptr : it->second.string();
}

namespace {

// Indexed by cell type: a name's position is its CellType value, so the order must match the enum
// (PSSwitchCell at 6 is kSwitchCell). Both cellTypeNamed and cellTypeName rely on this.
constexpr std::array<const char*, 15> kCellNames = {
    "PSGroupCell",          "PSLinkCell",    "PSLinkListCell",    "PSListItemCell",
    "PSTitleValueCell",     "PSSliderCell",  "PSSwitchCell",      "PSStaticTextCell",
    "PSEditTextCell",       "PSSegmentCell", "PSGiantIconCell",   "PSGiantCell",
    "PSSecureEditTextCell", "PSButtonCell",  "PSEditTextViewCell"};

// The language the simulated phone runs in.
constexpr const char* kLanguageFolder = "en.lproj";
// Used when localizedStringForKey:value:table: gets a nil or empty table, so the file read is
// <bundle>/en.lproj/Localizable.strings.
constexpr const char* kDefaultTable = "Localizable";

// Returns a copy of the value, so the caller keeps it even if the dictionary changes afterwards;
// nothing when the key is absent.
std::optional<host::PValue> find(const host::PDict& d, const std::string& key) {
  auto it = d.find(key);
  if (it == d.end()) return std::nullopt;
  return it->second;
}

// A choice row's titles come from its parallel lists of values and titles; extra entries of the
// longer list have no partner and are left out.
std::optional<host::PDict> titlesOf(const host::PDict& item) {
  auto values = item.find("validValues");
  auto titles = item.find("validTitles");
  // If either list is missing or is not an array, the row gets no titles map at all rather than an
  // empty one.
  if (values == item.end() || titles == item.end() || !values->second.array() ||
      !titles->second.array())
    return std::nullopt;
  host::PDict out;
  const host::PArray& v = *values->second.array();
  const host::PArray& t = *titles->second.array();
  // Example: validValues [0, 1, 2] with validTitles [Off, On] gives {"0": Off, "1": On}, and 2
  // gets no title. The keys go through titleKey so describeRow can look up a current value the
  // same way.
  for (size_t i = 0; i < v.size() && i < t.size(); ++i) out[titleKey(v[i])] = t[i];
  return out;
}

// The label becomes the name, a missing or unknown cell falls back to a group cell, and the whole
// item is kept as properties. The row keeps the reference createInstance gave it and is not
// autoreleased, so the caller owns it.
SpecifierObject* specifierFromItem(host::Runtime& rt, const host::PDict& item, host::Id target) {
  auto* row = static_cast<SpecifierObject*>(rt.createInstance(rt.getClass("PSSpecifier")));
  if (const std::string* label = stringAt(item, "label")) row->name = *label;
  const std::string* cell = stringAt(item, "cell");
  row->cellType = cellTypeNamed(cell ? *cell : "");
  row->properties = item;
  row->titles = titlesOf(item);
  row->target = target;
  // An empty action string leaves action null, as a missing one does.
  if (const std::string* action = stringAt(item, "action"); action && !action->empty())
    row->action = host::sel(*action);
  return row;
}

// Casts without checking: callers must pass objects made by the matching class factory.
SpecifierObject* asRow(host::Id self) { return static_cast<SpecifierObject*>(self); }
ListControllerObject* asController(host::Id self) {
  return static_cast<ListControllerObject*>(self);
}

// The text of an NSString argument; empty for nil or anything else.
std::string textOf(host::Id object) {
  const std::string* text = host::stringOf(object);
  return text ? *text : std::string();
}

// The object of a value, or nil for none.
host::Id objectOf(const std::optional<host::PValue>& value) {
  return value ? host::toObject(*value) : nullptr;
}

void defineBundle(host::Process& p) {
  host::Runtime& rt = p.runtime();
  host::Class* bundle = rt.defineClass("NSBundle", rt.getClass("NSObject"));
  // NSBundle instances are BundleObjects, which the static casts in its methods depend on.
  bundle->setFactory([](host::Class* c) { return std::make_unique<BundleObject>(c); });
  host::defineMethod<host::Id()>(bundle, "bundlePath", [](host::Id self, host::Sel) {
    return host::makeString(static_cast<BundleObject*>(self)->path);
  });
  // The translation of `key` from the bundle's strings table (the default table when none is
  // named); `value` when the table has none, and `key` itself when `value` is empty too.
  host::defineMethod<host::Id(host::Id, host::Id, host::Id)>(
      bundle, "localizedStringForKey:value:table:",
      [&p](host::Id self, host::Sel, host::Id keyObject, host::Id valueObject,
           host::Id tableObject) {
        auto* b = static_cast<BundleObject*>(self);
        const std::string key = textOf(keyObject);
        const std::string value = textOf(valueObject);
        const std::string table = textOf(tableObject);
        // An empty table text covers both a nil argument and a table named by an empty string.
        const std::string name = table.empty() ? kDefaultTable : table;
        // The first lookup of a name reads the file and caches the result, even a null one for a
        // missing file, so each table is read at most once per bundle. Example: path P and a nil
        // table read P/en.lproj/Localizable.strings.
        auto cached = b->tables.find(name);
        if (cached == b->tables.end())
          cached = b->tables
                       .emplace(name, host::sharedDictionaryAtPath(
                                          p.world().root(), b->path + "/" + kLanguageFolder + "/" +
                                                                name + ".strings"))
                       .first;
        // An entry that is not text counts as absent, so the fallback to value, then key, applies.
        if (cached->second)
          if (const std::string* found = stringAt(*cached->second, key))
            return host::makeString(*found);
        return host::makeString(value.empty() ? key : value);
      });
}

void defineSpecifier(host::Runtime& rt) {
  host::Class* rowClass = rt.defineClass("PSSpecifier", rt.getClass("NSObject"));
  rowClass->setFactory([](host::Class* c) { return std::make_unique<SpecifierObject>(c); });
  host::defineMethod<host::Id()>(rowClass, "name", [](host::Id self, host::Sel) -> host::Id {
    const std::string& name = asRow(self)->name;
    // An empty name reads back as nil, so setName: with nil and setName: with an empty string both
    // leave the row nameless.
    return name.empty() ? nullptr : host::makeString(name);
  });
  host::defineMethod<void(host::Id)>(rowClass,
                                     "setName:", [](host::Id self, host::Sel, host::Id name) {
                                       asRow(self)->name = textOf(name);
                                     });
  host::defineMethod<long()>(rowClass, "cellType",
                             [](host::Id self, host::Sel) { return long(asRow(self)->cellType); });
  host::defineMethod<host::Id()>(rowClass, "properties", [](host::Id self, host::Sel) {
    // Built from a copy of the dictionary on each call, so the returned object is separate from
    // the row's properties.
    return host::toObject(host::PValue(asRow(self)->properties));
  });
  host::defineMethod<host::Id(host::Id)>(
      rowClass, "propertyForKey:", [](host::Id self, host::Sel, host::Id key) {
        const std::string* k = host::stringOf(key);
        // A key that is not a string gives nil.
        return k ? objectOf(find(asRow(self)->properties, *k)) : nullptr;
      });
  // A value no property list can hold is not kept; nil removes the property.
  host::defineMethod<void(host::Id, host::Id)>(
      rowClass, "setProperty:forKey:", [](host::Id self, host::Sel, host::Id v, host::Id key) {
        const std::string* k = host::stringOf(key);
        if (!k) return;
        if (!v) {
          asRow(self)->properties.erase(*k);
          return;
        }
        // When the value cannot be converted, the old value under the key stays.
        if (auto value = host::toValue(v)) asRow(self)->properties[*k] = std::move(*value);
      });
  host::defineMethod<host::Id()>(rowClass, "titleDictionary", [](host::Id self, host::Sel) {
    const auto& titles = asRow(self)->titles;
    return titles ? host::toObject(host::PValue(*titles)) : nullptr;
  });
  host::defineMethod<void(host::Id)>(
      rowClass, "setTitleDictionary:", [](host::Id self, host::Sel, host::Id titles) {
        // Anything that is not a dictionary after conversion clears the titles instead of keeping
        // the old ones.
        auto value = host::toValue(titles);
        if (const host::PDict* d = value ? value->dict() : nullptr)
          asRow(self)->titles = *d;
        else
          asRow(self)->titles.reset();
      });
  host::defineMethod<host::Id()>(rowClass, "target",
                                 [](host::Id self, host::Sel) { return asRow(self)->target; });
  host::defineMethod<host::Sel()>(rowClass, "action",
                                  [](host::Id self, host::Sel) { return asRow(self)->action; });
}

void defineListController(host::Process& p) {
  host::Runtime& rt = p.runtime();
  host::Class* cell = rt.defineClass("PSTableCell", rt.getClass("UITableViewCell"));
  host::defineMethod<host::Id()>(cell, "specifier", [](host::Id self, host::Sel) {
    return static_cast<CellObject*>(self)->row;
  });
  host::Class* list = rt.defineClass("PSListController", rt.getClass("UIViewController"));
  list->setFactory([](host::Class* c) { return std::make_unique<ListControllerObject>(c); });
  host::defineMethod<host::Id(host::Id)>(
      list, "cachedCellForSpecifier:", [&p, cell](host::Id self, host::Sel, host::Id row) {
        if (!row) return host::Id{};
        // operator[] inserts a null entry for an unseen row. The first call for a row therefore
        // makes its cell, and later calls return that same cell. The controller keeps the creation
        // reference, and releaseHeld releases it.
        host::Id& kept = asController(self)->cells[row];
        if (!kept) {
          kept = p.runtime().createInstance(cell);
          static_cast<CellObject*>(kept)->row = row;
        }
        return kept;
      });
  // _specifiers is a real instance variable, so a pane subclass can assign it directly. specifiers
  // returns whatever it holds, which is nil until it is set.
  host::Ivar specifiers = list->addObjectIvar("_specifiers", "NSArray");

  host::defineMethod<host::Id()>(list, "specifiers", [specifiers](host::Id self, host::Sel) {
    return host::ivarRef<host::Id>(self, specifiers);
  });
  // The rows of the resource `name` in the controller's bundle, in resource order: each item of
  // its "items" list becomes a row aimed at `target`. A missing or malformed resource gives none.
  host::defineMethod<host::Id(host::Id, host::Id)>(
      list, "loadSpecifiersFromPlistName:target:",
      [&p](host::Id self, host::Sel, host::Id name, host::Id target) {
        std::vector<host::Id> rows;
        // Example: bundlePath B and name "Root" read B/Root.plist. Items that are not dictionaries
        // are skipped without leaving a gap in the row order.
        auto resource = host::sharedDictionaryAtPath(
            p.world().root(), asController(self)->bundlePath + "/" + textOf(name) + ".plist");
        if (resource) {
          auto items = resource->find("items");
          if (items != resource->end() && items->second.array())
            for (const host::PValue& item : *items->second.array())
              if (const host::PDict* d = item.dict())
                rows.push_back(specifierFromItem(p.runtime(), *d, target));
        }
        // The array is what holds the rows.
        host::Id array = host::makeArray(rows);
        // Each row still holds the reference it got from createInstance. Releasing that reference
        // once makeArray has built the array leaves the rows alive only as long as the array.
        for (host::Id row : rows) row->release();
        return array;
      });
  host::defineMethod<host::Id()>(list, "bundle", [&p](host::Id self, host::Sel) {
    ListControllerObject* c = asController(self);
    // Made on the first call from the current bundlePath and kept afterwards, so a later change to
    // bundlePath does not reach it; releaseHeld releases it.
    if (!c->bundle) {
      auto* b =
          static_cast<BundleObject*>(p.runtime().createInstance(p.runtime().getClass("NSBundle")));
      b->path = c->bundlePath;
      c->bundle = b;
    }
    return c->bundle;
  });
  // The framework's own value handling, which a pane that keeps its values elsewhere replaces.
  host::defineMethod<host::Id(host::Id)>(
      list, "readPreferenceValue:", [](host::Id self, host::Sel, host::Id row) -> host::Id {
        if (!row) return nullptr;
        const host::PDict& props = asRow(row)->properties;
        // Lookup order: the controller's stored value under the row's "key", then the row's
        // "default" property, then nil. A row without a text key only ever reads its default.
        if (const std::string* key = stringAt(props, "key"))
          if (auto v = find(asController(self)->ownValues, *key)) return host::toObject(*v);
        return objectOf(find(props, "default"));
      });
  host::defineMethod<void(host::Id, host::Id)>(
      list, "setPreferenceValue:specifier:",
      [](host::Id self, host::Sel, host::Id valueObject, host::Id row) {
        if (!row) return;
        auto value = host::toValue(valueObject);
        // A value no property list can hold, nil included, leaves any stored value as it was
        // rather than removing it.
        if (!value) return;
        // Rows without a text "key" property store nothing.
        if (const std::string* key = stringAt(asRow(row)->properties, "key"))
          asController(self)->ownValues[*key] = std::move(*value);
      });
}

}  // namespace

// Linear search. Example: "PSSwitchCell" gives 6, while "" or a misspelt name gives kGroupCell
// (0), the same as a real PSGroupCell.
int64_t cellTypeNamed(const std::string& name) {
  for (size_t i = 0; i < kCellNames.size(); ++i)
    if (name == kCellNames[i]) return int64_t(i);
  return kGroupCell;
}

std::optional<std::string> cellTypeName(int64_t type) {
  // Rejects anything outside 0 to 14, so describeRow can fall back to the raw number.
  if (type < 0 || type >= int64_t(kCellNames.size())) return std::nullopt;
  return kCellNames[size_t(type)];
}

void definePreferencesFramework(host::Process& settings) {
  settings.run([&settings] {
    defineBundle(settings);
    defineSpecifier(settings.runtime());
    defineListController(settings);
  });
}

// Unlike a row made from a resource, this one has no titles or action, and cellType is stored
// without a range check. Because the row is autoreleased, a caller that keeps it must retain it.
SpecifierObject* makeSpecifier(std::string name, int64_t cellType, host::PDict properties,
                               host::Id target) {
  // Uses the current process's runtime, so it must be called while the Settings process is
  // running.
  host::Runtime& rt = host::currentProcess().runtime();
  auto* row = static_cast<SpecifierObject*>(rt.createInstance(rt.getClass("PSSpecifier")));
  row->name = std::move(name);
  row->cellType = cellType;
  row->properties = std::move(properties);
  row->target = target;
  rt.autorelease(row);
  return row;
}

// Examples: true gives "1", the integer 2 gives "2", 2.5 gives "2.5", and the string "Off" stays
// "Off". Any other kind keys by its compact JSON text.
std::string titleKey(const host::PValue& value) {
  const auto& s = value.storage();
  if (auto b = std::get_if<bool>(&s)) return *b ? "1" : "0";
  if (auto i = std::get_if<int64_t>(&s)) return std::to_string(*i);
  if (auto d = std::get_if<double>(&s)) return fmt::format("{}", *d);
  if (auto f = std::get_if<host::PFloat>(&s)) return fmt::format("{}", f->value);
  if (auto str = std::get_if<std::string>(&s)) return *str;
  return host::compactText(host::toJson(value));
}

// The row must be a SpecifierObject. Keys appear only when they apply: "cell" falls back to the
// raw number for an unknown type, and "title" needs both a value and a titles entry under that
// value's titleKey. For example, value 1 with titles {"1": On} adds "title": "On".
host::Json describeRow(host::Id row, const std::optional<host::PValue>& value) {
  const auto* r = static_cast<const SpecifierObject*>(row);
  host::Json j = host::Json::object();
  j["name"] = r->name;
  if (auto cell = cellTypeName(r->cellType))
    j["cell"] = *cell;
  else
    j["cell"] = r->cellType;
  if (const std::string* key = stringAt(r->properties, "key")) j["key"] = *key;
  if (value) {
    j["value"] = host::toJson(*value);
    if (r->titles)
      if (const std::string* title = stringAt(*r->titles, titleKey(*value))) j["title"] = *title;
  }
  if (const std::string* footer = stringAt(r->properties, "footerText")) j["footer"] = *footer;
  if (r->titles) j["titles"] = host::toJson(host::PValue(*r->titles));
  if (r->action) j["action"] = host::selName(r->action);
  return j;
}

}  // namespace sim
