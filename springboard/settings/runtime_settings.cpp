#include "springboard/settings/runtime_settings.h"

#include <ios/corefoundation.h>
#include <ios/foundation.h>

#include <limits>

#include "plugin_common/names.h"
#include "springboard/gestures/recogniser.h"
#include "springboard/quickunlock/monitor_hooks.h"
#include "springboard/quickunlock/quick_unlock_state.h"
#include "springboard/settings/settings_file.h"

namespace tactora::TACTORA_NS {

namespace {

template <size_t N>
bool presentAndTrue(id d, const char (&key)[N]) {
  return boolOf(settingIn(d, key));
}

void onEnable(ios::CFNotificationCenterRef, void*, ios::CFStringRef, const void*,
              ios::CFDictionaryRef) {
  resumeFeature();
}
void onDisable(ios::CFNotificationCenterRef, void*, ios::CFStringRef, const void*,
               ios::CFDictionaryRef) {
  suspendFeature();
}
void onSettingsUpdated(ios::CFNotificationCenterRef, void*, ios::CFStringRef, const void*,
                       ios::CFDictionaryRef) {
  reloadSettings();
}

// What start-up and a reload make of the file's values. The two differ in two places only: the
// intensity a missing key gives, and the longest tap window taken as it is (a reload takes any).
struct Conversion {
  float missingIntensity;
  double longestTapWindow_s;
};
constexpr Conversion kAtStartup{40.0f, 0.5};
constexpr Conversion kAtReload{60.0f, std::numeric_limits<double>::infinity()};

void convertSettings(RuntimeSettings& s, id d, const Conversion& c) {
  id vibrate = settingIn(d, "vibrate");
  s.vibrationDisabled = vibrate ? !boolOf(vibrate) : false;
  id intensity = settingIn(d, common::kIntensityKey);
  s.vibrationIntensity = intensity ? floatOf(intensity) : c.missingIntensity;
  s.quickUnlockOrWake = presentAndTrue(d, "quickunlock") || presentAndTrue(d, "quickwake");
  if (id slider = settingIn(d, "doubletap.slider")) {
    const double window_s = floatOf(slider);
    s.tapWindow_s = window_s > c.longestTapWindow_s ? c.longestTapWindow_s : window_s;
  }
}

// Registered with a suspension behaviour of 0, none of the named ones: the Darwin center
// ignores it, and 0 is what the plug-in has always passed (observers' records show it).
constexpr auto kNoSuspensionBehavior = static_cast<ios::CFNotificationSuspensionBehavior>(0);

template <size_t N>
void observe(const char (&name)[N], ios::CFNotificationCallback callback) {
  ios::CFNotificationCenterAddObserver(ios::CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
                                       callback, ios::NSSTR(name), nullptr, kNoSuspensionBehavior);
}

}  // namespace

void loadStartupSettings() {
  id d = readSettingsFile();
  observe(common::kEnableNotification, &onEnable);
  observe(common::kDisableNotification, &onDisable);
  observe(common::kSettingsChangedNotification, &onSettingsUpdated);
  // No file reads as no keys: every value takes its start-up default.
  convertSettings(runtimeSettings(), d, kAtStartup);
}

void reloadSettings() {
  RuntimeSettings& s = runtimeSettings();
  s.keepCopy(readSettingsFile());
  id d = s.cachedSettings;
  if (!d) return;
  convertSettings(s, d, kAtReload);
  if (!s.quickUnlockOrWake) quickUnlockState().releaseAssertion();
}

void resumeFeature() {
  runtimeSettings().runtimeDisabled = false;
  if (uiLocked()) return;
  ios::msgSend<void()>(sharedMonitor(), "_startFingerDetection"_sel);
}

void suspendFeature() { runtimeSettings().runtimeDisabled = true; }

}  // namespace tactora::TACTORA_NS
