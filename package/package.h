// The Tactora package as it installs on a phone: the plug-in images with their injection filters
// and the files they load, ready to be put into a device root. Its files are those of
// package/layout/ plus the images' stand-in files, as the build staged them for the .deb.
#pragma once

#include "sim/package.h"

namespace tactora {

inline constexpr const char* kTactora8Path =
    "/Library/MobileSubstrate/DynamicLibraries/tactora8.dylib";
inline constexpr const char* kTactora8FilterPath =
    "/Library/MobileSubstrate/DynamicLibraries/tactora8.plist";
inline constexpr const char* kTactora9Path = "/Library/TC9/tactora9.dylib";
inline constexpr const char* kMediaservPath =
    "/Library/MobileSubstrate/DynamicLibraries/tc_mediaserv.dylib";
inline constexpr const char* kMediaservFilterPath =
    "/Library/MobileSubstrate/DynamicLibraries/tc_mediaserv.plist";
// The Settings app pane: its bundle, and the entry that lists it in the Settings app.
inline constexpr const char* kPaneBundlePath = "/Library/PreferenceBundles/Tactora.bundle";
inline constexpr const char* kPaneImagePath = "/Library/PreferenceBundles/Tactora.bundle/Tactora";
inline constexpr const char* kPaneInfoPath = "/Library/PreferenceBundles/Tactora.bundle/Info.plist";
inline constexpr const char* kPaneSpecifiersPath =
    "/Library/PreferenceBundles/Tactora.bundle/setting.plist";
inline constexpr const char* kPaneStringsPath =
    "/Library/PreferenceBundles/Tactora.bundle/en.lproj/Localizable.strings";
inline constexpr const char* kPaneEntryPath = "/Library/PreferenceLoader/Preferences/Tactora.plist";
// The entry's icon, in the pane's bundle (and twice its size for Retina screens).
inline constexpr const char* kPaneIconPath = "/Library/PreferenceBundles/Tactora.bundle/icon.png";
inline constexpr const char* kPaneIcon2xPath =
    "/Library/PreferenceBundles/Tactora.bundle/icon@2x.png";

sim::Package installablePackage();

}  // namespace tactora
