#include "prefs/pane.h"

#include <ios/corefoundation.h>
#include <ios/encoding.h>
#include <ios/foundation.h>
#include <ios/objc.h>

#include "plugin_common/names.h"
#include "prefs/pane_actions.h"

namespace tactora {

namespace {

using common::kSettingsPath;
using ios::id;
using ios::nil;
using ios::SEL;

constexpr char kSpecifierResource[] = "setting";
constexpr char kAppListProbe[] = "/Library/MobileSubstrate/DynamicLibraries/AppList.dylib";
constexpr char kFlipControlCenterProbe[] =
    "/Library/MobileSubstrate/DynamicLibraries/FlipControlCenter.dylib";
constexpr long kButtonCell = 13;

// The text stored under `key` of a dictionary, or nil when absent or not text.
id stringAt(id dictionary, id key) {
  id value = ios::msgSend<id(id)>(dictionary, sel("objectForKey:"), key);
  return isString(value) ? value : nil;
}

bool fileExists(id path) {
  id manager = ios::msgSend<id()>(ios::objc_getClass("NSFileManager"), sel("defaultManager"));
  return ios::msgSend<bool(id)>(manager, sel("fileExistsAtPath:"), path);
}

bool equal(id string, id other) {
  return ios::msgSend<bool(id)>(string, sel("isEqualToString:"), other);
}

// Which rows stay depends on the optional packages: each "DISABLED_APPS" variant and the
// FlipControlCenter offer fit only one state of the phone.
bool keeps(id name, long cellType) {
  if (equal(name, ios::NSSTR("DISABLED_APPS"))) {
    const bool appList = fileExists(ios::NSSTR(kAppListProbe));
    return cellType == kButtonCell ? !appList : appList;
  }
  if (equal(name, ios::NSSTR("INSTALL_FLIPSWITCH")))
    return !fileExists(ios::NSSTR(kFlipControlCenterProbe));
  return true;
}

// A titles dictionary with each text title translated; other titles stay as they are.
id translatedTitles(id self, id titles) {
  id translated = ios::msgSend<id()>(ios::objc_getClass("NSMutableDictionary"), sel("dictionary"));
  id keys = ios::msgSend<id()>(titles, sel("allKeys"));
  const unsigned long count = ios::msgSend<unsigned long()>(keys, sel("count"));
  for (unsigned long i = 0; i < count; ++i) {
    id key = ios::msgSend<id(unsigned long)>(keys, sel("objectAtIndex:"), i);
    id title = ios::msgSend<id(id)>(titles, sel("objectForKey:"), key);
    if (isString(title)) title = translate(self, title);
    ios::msgSend<void(id, id)>(translated, sel("setObject:forKey:"), title, key);
  }
  return translated;
}

id localizedSpecifiers(id self, SEL, id rows) {
  id result = ios::msgSend<id()>(ios::objc_getClass("NSMutableArray"), sel("array"));
  const unsigned long count = ios::msgSend<unsigned long()>(rows, sel("count"));
  for (unsigned long i = 0; i < count; ++i) {
    id row = ios::msgSend<id(unsigned long)>(rows, sel("objectAtIndex:"), i);
    id name = ios::msgSend<id()>(row, sel("name"));
    if (!isString(name) || ios::msgSend<unsigned long()>(name, sel("length")) == 0) {
      ios::msgSend<void(id)>(result, sel("addObject:"), row);
    } else {
      if (keeps(name, ios::msgSend<long()>(row, sel("cellType"))))
        ios::msgSend<void(id)>(result, sel("addObject:"), row);
      ios::msgSend<void(id)>(row, sel("setName:"), translate(self, name));
    }
    id footer = ios::msgSend<id(id)>(row, sel("propertyForKey:"), ios::NSSTR("footerText"));
    if (isString(footer))
      ios::msgSend<void(id, id)>(row, sel("setProperty:forKey:"), translate(self, footer),
                                 ios::NSSTR("footerText"));
    if (id titles = ios::msgSend<id()>(row, sel("titleDictionary")))
      ios::msgSend<void(id)>(row, sel("setTitleDictionary:"), translatedTitles(self, titles));
  }
  return result;
}

// The rows are built once per controller, so the package probes and translations happen when
// the pane opens and not again while it stays open.
id specifiers(id self, SEL) {
  ios::Ivar cache = ios::class_getInstanceVariable(ios::object_getClass(self), "_specifiers");
  if (cache) {
    if (id kept = ios::ivarRef<id>(self, cache)) return kept;
  }
  id loaded = ios::msgSend<id(id, id)>(self, sel("loadSpecifiersFromPlistName:target:"),
                                       ios::NSSTR(kSpecifierResource), self);
  id rows = ios::msgSend<id(id)>(self, sel("localizedSpecifiersWithSpecifiers:"), loaded);
  // The controller keeps its rows for as long as it lives.
  if (cache) ios::ivarRef<id>(self, cache) = ios::msgSend<id()>(rows, sel("retain"));
  return rows;
}

// The settings file as a dictionary to change (the caller owns it), or nil when the file is
// there but could not be read (an I/O error, a mode that forbids reading): taking that for an
// empty dictionary would write the changed key alone over every other setting. A missing file
// is an empty dictionary, and so is a file that reads but holds no dictionary, as every reader
// takes it. The bytes are read once and parsed, so that a failed read is told from bad content.
id mutableSettings() {
  id data = ios::msgSend<id(id)>(ios::objc_getClass("NSData"), sel("dataWithContentsOfFile:"),
                                 ios::NSSTR(kSettingsPath));
  if (!data && fileExists(ios::NSSTR(kSettingsPath))) return nil;
  id file = nil;
  if (data)
    file = ios::msgSend<id(id, unsigned long, unsigned long*, id*)>(
        ios::objc_getClass("NSPropertyListSerialization"),
        sel("propertyListWithData:options:format:error:"), data, 0ul, nullptr, nullptr);
  if (file && ios::msgSend<bool(ios::Class)>(file, sel("isKindOfClass:"),
                                             ios::objc_getClass("NSDictionary")))
    return ios::msgSend<id()>(file, sel("mutableCopy"));
  return ios::msgSend<id()>(
      ios::msgSend<id()>(ios::objc_getClass("NSMutableDictionary"), sel("alloc")), sel("init"));
}

// Values are never kept in the controller: every display reads the file afresh.
id readPreferenceValue(id, SEL, id row) {
  id properties = ios::msgSend<id()>(row, sel("properties"));
  if (id key = stringAt(properties, ios::NSSTR("key"))) {
    id file = ios::msgSend<id(id)>(ios::objc_getClass("NSDictionary"),
                                   sel("dictionaryWithContentsOfFile:"), ios::NSSTR(kSettingsPath));
    if (id value = ios::msgSend<id(id)>(file, sel("objectForKey:"), key)) return value;
  }
  return ios::msgSend<id(id)>(properties, sel("objectForKey:"), ios::NSSTR("default"));
}

// The whole file is read, one key changed and the whole file replaced, so the keys that other
// rows (or other editors) wrote survive.
void setPreferenceValue(id self, SEL, id value, id row) {
  id properties = ios::msgSend<id()>(row, sel("properties"));
  id key = stringAt(properties, ios::NSSTR("key"));
  if (!key || !value) return;
  bool written = false;
  if (id settings = mutableSettings()) {
    ios::msgSend<void(id, id)>(settings, sel("setObject:forKey:"), value, key);
    written = ios::msgSend<bool(id, bool)>(settings, sel("writeToFile:atomically:"),
                                           ios::NSSTR(kSettingsPath), true);
    ios::msgSend<void()>(settings, sel("release"));
  }
  // A change that was not saved (a file that could not be read, a full disk, an I/O error, a
  // value the readers would refuse) changed nothing: announcing it would make SpringBoard reload
  // the old values for nothing. The user is told, since the row alone would not show it.
  if (!written) {
    showNotice(self, "CHANGE_NOT_SAVED");
    return;
  }
  if (id name = stringAt(properties, ios::NSSTR("PostNotification")))
    ios::CFNotificationCenterPostNotification(ios::CFNotificationCenterGetDarwinNotifyCenter(),
                                              name, nullptr, nullptr, true);
}

void defineController() {
  ios::Class base = ios::objc_getClass("PSListController");
  // Outside the Settings app there is no list controller to build on.
  if (!base) return;
  ios::Class cls = ios::objc_allocateClassPair(base, "settingListController", 0);
  if (!cls) return;
  ios::class_addMethod(cls, sel("readPreferenceValue:"), ios::imp(&readPreferenceValue),
                       ios::methodTypeEncoding<id(id)>());
  ios::class_addMethod(cls, sel("setPreferenceValue:specifier:"), ios::imp(&setPreferenceValue),
                       ios::methodTypeEncoding<void(id, id)>());
  ios::class_addMethod(cls, sel("specifiers"), ios::imp(&specifiers),
                       ios::methodTypeEncoding<id()>());
  ios::class_addMethod(cls, sel("localizedSpecifiersWithSpecifiers:"),
                       ios::imp(&localizedSpecifiers), ios::methodTypeEncoding<id(id)>());
  addLinkActions(cls);
  ios::objc_registerClassPair(cls);
}

}  // namespace

bool isString(id object) {
  return object && ios::msgSend<bool(ios::Class)>(object, sel("isKindOfClass:"),
                                                  ios::objc_getClass("NSString"));
}

id translate(id controller, id text) {
  id bundle = ios::msgSend<id()>(controller, sel("bundle"));
  if (!bundle) return text;
  id translated = ios::msgSend<id(id, id, id)>(bundle, sel("localizedStringForKey:value:table:"),
                                               text, text, nil);
  return isString(translated) ? translated : ios::NSSTR("");
}

void tactoraPaneConstructor() { defineController(); }

}  // namespace tactora
