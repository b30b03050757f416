// The parts of settingListController that live in more than one file of the pane.
#pragma once

#include <string>

#include "host/object.h"

namespace tactora {

// The bundle's translation of a text, which is its own key; the text itself when untranslated.
std::string translate(host::Id controller, const std::string& text);

// Adds the actions that leave the settings to the controller's class, before it is registered:
// sharing the product, following its makers, the Skylarch page, and the Cydia pages of the
// optional packages with the install alert's handler.
void addLinkActions(host::Class* cls);

}  // namespace tactora
