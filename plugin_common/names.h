// What the plug-ins agree on by name: the settings file that the SpringBoard and media-server
// plug-ins read and the pane writes, the key both readers take the vibration strength from, and
// the Darwin notifications one plug-in posts and another observes.
#pragma once

namespace tactora::common {

inline constexpr char kSettingsPath[] =
    "/var/mobile/Library/Preferences/com.brindlefox.tactora.plist";

// The vibration strength: SpringBoard reads it at start-up and at each reload, the media server
// at each request.
inline constexpr char kIntensityKey[] = "tactora.intensity";

// Posted by the pane after each saved change (its rows name it in the specifier resource); the
// SpringBoard plug-in reloads its settings on it.
inline constexpr char kSettingsChangedNotification[] = "tc8_setting_updated";

// The per-app pause: posted as a marked app comes to the front and as any app leaves it, and
// observed by the same SpringBoard plug-in, so that the pause takes hold after the state change.
inline constexpr char kDisableNotification[] = "tactora.disable";
inline constexpr char kEnableNotification[] = "tactora.enable";

// The iOS 9 plug-in's vibration requests, answered by the media-server plug-in: one for the two
// iPhone 6s models (a fixed pulse), one for every other device. Both carry the iOS 8 plug-in's
// name, although only the iOS 9 plug-in posts them.
inline constexpr char kVibrate6sNotification[] = "com.brindlefox.tactora8.vibrate.6s";
inline constexpr char kVibrateNot6sNotification[] = "com.brindlefox.tactora8.vibrate.not6s";

}  // namespace tactora::common
