#include "prefs/pane.h"

#include <optional>
#include <string>
#include <vector>

#include "host/foundation.h"
#include "host/values.h"
#include "host/message.h"
#include "host/notify.h"
#include "host/runtime.h"
#include "prefs/pane_actions.h"

namespace tactora {

namespace {

using host::Id;
using host::PDict;
using host::PValue;
using host::Sel;

constexpr const char* kSettingsPath =
    "/var/mobile/Library/Preferences/com.brindlefox.tactora.plist";
constexpr const char* kSpecifierResource = "setting";
constexpr const char* kAppListProbe = "/Library/MobileSubstrate/DynamicLibraries/AppList.dylib";
constexpr const char* kFlipControlCenterProbe =
    "/Library/MobileSubstrate/DynamicLibraries/FlipControlCenter.dylib";
constexpr int64_t kButtonCell = 13;

const std::string* stringAt(const PDict& d, const char* key) {
  auto it = d.find(key);
  return it == d.end() ? nullptr : it->second.string();
}

bool fileExists(const char* path) {
  Id manager = host::send<Id()>(host::objc_getClass("NSFileManager"), host::sel("defaultManager"));
  return host::send<bool(Id)>(manager, host::sel("fileExistsAtPath:"), host::makeString(path));
}

// Which rows stay depends on the optional packages: each "DISABLED_APPS" variant and the
// FlipControlCenter offer fit only one state of the phone.
bool keeps(const std::string& name, int64_t cellType) {
  if (name == "DISABLED_APPS")
    return cellType == kButtonCell ? !fileExists(kAppListProbe) : fileExists(kAppListProbe);
  if (name == "INSTALL_FLIPSWITCH") return !fileExists(kFlipControlCenterProbe);
  return true;
}

Id localizedSpecifiers(Id self, Sel, Id rows) {
  std::vector<Id> result;
  const uint64_t count = host::send<uint64_t()>(rows, host::sel("count"));
  for (uint64_t i = 0; i < count; ++i) {
    Id row = host::send<Id(uint64_t)>(rows, host::sel("objectAtIndex:"), i);
    const std::string name = host::send<std::string()>(row, host::sel("name"));
    if (name.empty()) {
      result.push_back(row);
    } else {
      if (keeps(name, host::send<int64_t()>(row, host::sel("cellType")))) result.push_back(row);
      host::send<void(std::string)>(row, host::sel("setName:"), translate(self, name));
    }
    auto footer = host::send<std::optional<PValue>(std::string)>(row, host::sel("propertyForKey:"),
                                                                 std::string("footerText"));
    if (footer && footer->string())
      host::send<void(PValue, std::string)>(row, host::sel("setProperty:forKey:"),
                                            PValue(translate(self, *footer->string())),
                                            std::string("footerText"));
    if (auto titles = host::send<std::optional<PDict>()>(row, host::sel("titleDictionary"))) {
      PDict translated;
      for (const auto& [value, title] : *titles)
        translated[value] = title.string() ? PValue(translate(self, *title.string())) : title;
      host::send<void(PValue)>(row, host::sel("setTitleDictionary:"),
                               PValue(std::move(translated)));
    }
  }
  return host::makeArray(std::move(result));
}

// The rows are built once per controller, so the package probes and translations happen when
// the pane opens and not again while it stays open.
Id specifiers(host::Ivar cache, Id self, Sel) {
  if (cache) {
    if (Id kept = host::ivarRef<Id>(self, cache)) return kept;
  }
  Id loaded =
      host::send<Id(std::string, Id)>(self, host::sel("loadSpecifiersFromPlistName:target:"),
                                      std::string(kSpecifierResource), self);
  Id rows = host::send<Id(Id)>(self, host::sel("localizedSpecifiersWithSpecifiers:"), loaded);
  if (cache) host::ivarRef<Id>(self, cache) = rows;
  return rows;
}

// Values are never kept in the controller: every display reads the file afresh.
std::optional<PValue> readPreferenceValue(Id, Sel, Id row) {
  const PDict properties = host::send<PDict()>(row, host::sel("properties"));
  const PDict file = host::dictionaryWithContentsOfFile(kSettingsPath).value_or(PDict{});
  if (const std::string* key = stringAt(properties, "key")) {
    auto it = file.find(*key);
    if (it != file.end()) return it->second;
  }
  auto fallback = properties.find("default");
  if (fallback == properties.end()) return std::nullopt;
  return fallback->second;
}

// The whole file is read, one key changed and the whole file replaced, so the keys that other
// rows (or other editors) wrote survive.
void setPreferenceValue(Id, Sel, const PValue* value, Id row) {
  const PDict properties = host::send<PDict()>(row, host::sel("properties"));
  const std::string* key = stringAt(properties, "key");
  if (!key || !value) return;
  // An absent or unreadable file adds nothing, as every reader takes it for an empty one.
  PDict settings = host::dictionaryWithContentsOfFile(kSettingsPath).value_or(PDict{});
  settings[*key] = *value;
  // A write that failed (a full disk, an I/O error, a file the readers would refuse) changed
  // nothing: announcing it would make SpringBoard reload the old values for nothing, and the
  // rows already show what the file holds, since every display reads it afresh.
  if (!host::writeToFile(settings, kSettingsPath, true)) return;
  if (const std::string* name = stringAt(properties, "PostNotification"))
    host::CFNotificationCenterPostNotification(host::CFNotificationCenterGetDarwinNotifyCenter(),
                                               name->c_str(), nullptr, nullptr, true);
}

void defineController() {
  host::Class* base = host::objc_getClass("PSListController");
  // Outside the Settings app there is no list controller to build on.
  if (!base) return;
  host::Class* cls = host::objc_allocateClassPair(base, "settingListController", 0);
  if (!cls) return;
  host::Ivar cache = host::class_getInstanceVariable(cls, "_specifiers");
  host::class_addMethod(cls, host::sel("readPreferenceValue:"),
                        host::makeImp<std::optional<PValue>(Id)>(readPreferenceValue), "@@:@");
  host::class_addMethod(cls, host::sel("setPreferenceValue:specifier:"),
                        host::makeImp<void(const PValue*, Id)>(setPreferenceValue), "v@:@@");
  host::class_addMethod(
      cls, host::sel("specifiers"),
      host::makeImp<Id()>([cache](Id self, Sel cmd) { return specifiers(cache, self, cmd); }),
      "@@:");
  host::class_addMethod(cls, host::sel("localizedSpecifiersWithSpecifiers:"),
                        host::makeImp<Id(Id)>(localizedSpecifiers), "@@:@");
  addLinkActions(cls);
  host::objc_registerClassPair(cls);
}

}  // namespace

std::string translate(Id controller, const std::string& text) {
  Id bundle = host::send<Id()>(controller, host::sel("bundle"));
  if (!bundle) return text;
  return host::send<std::string(std::string, std::string, std::string)>(
      bundle, host::sel("localizedStringForKey:value:table:"), text, text, std::string());
}

host::ImageDef tactoraPaneImage() {
  return host::ImageDef{"Tactora", [](host::ImageInstance&) { defineController(); }};
}

}  // namespace tactora
