// The parts of settingListController that live in more than one file of the pane, and the few
// helpers both use to speak to Foundation.
#pragma once

#include <ios/objc.h>

namespace tactora {

// `sel_registerName`, short, for the many messages the pane sends.
inline ios::SEL sel(const char* name) { return ios::sel_registerName(name); }

// Whether `object` is an NSString (nil is not).
bool isString(ios::id object);

// The bundle's translation of an NSString, which is its own key; the text itself when
// untranslated or when the controller has no bundle; an empty string when the bundle answers
// anything but a string.
ios::id translate(ios::id controller, ios::id text);

// Shows the pane's alert with the translation of `textKey` and a button that dismisses it.
void showNotice(ios::id controller, const char* textKey);

// Adds the actions that leave the settings to the controller's class, before it is registered:
// sharing the product, following its makers, the Skylarch page, and the Cydia pages of the
// optional packages with the install alert's handler.
void addLinkActions(ios::Class cls);

}  // namespace tactora
