// The Tactora package as it installs on a phone: the plug-in images with their injection filters
// and the files they load, ready to be put into a device root.
#pragma once

#include "sim/package.h"

namespace tactora {

inline constexpr const char* kTactora8Path = "/Library/MobileSubstrate/DynamicLibraries/tactora8.dylib";
inline constexpr const char* kTactora8FilterPath = "/Library/MobileSubstrate/DynamicLibraries/tactora8.plist";
inline constexpr const char* kTactora9Path = "/Library/TC9/tactora9.dylib";
inline constexpr const char* kMediaservPath = "/Library/MobileSubstrate/DynamicLibraries/tc_mediaserv.dylib";
inline constexpr const char* kMediaservFilterPath = "/Library/MobileSubstrate/DynamicLibraries/tc_mediaserv.plist";

sim::Package installablePackage();

}  // namespace tactora
