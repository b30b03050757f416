// Tactora: the Settings app pane that shows and edits the plug-in's settings file. Its one class,
// settingListController (a PSListController), builds the rows from the bundle's "setting"
// resource, drops the rows that do not apply on this phone, translates them, shows each value
// from the file and writes every change back to it, announcing the change.
#pragma once

#include <string_view>

namespace tactora {

// The pane executable's load-time initialiser, run when the Settings app loads it from the
// bundle: defines settingListController.
void tactoraPaneConstructor();

// The bundle's resources, as the package installs them: the specifier resource "setting" and
// the English strings table, both property lists in XML form.
std::string_view paneSpecifierResource();
std::string_view paneEnglishStrings();

}  // namespace tactora
