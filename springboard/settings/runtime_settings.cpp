#include "springboard/settings/runtime_settings.h"

#include <ios/corefoundation.h>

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

// Registered with a suspension behaviour of 0, none of the named ones: the Darwin center
// ignores it, and 0 is what the plug-in has always passed (observers' records show it).
constexpr auto kNoSuspensionBehavior = static_cast<ios::CFNotificationSuspensionBehavior>(0);

void observe(ios::CFStringRef name, ios::CFNotificationCallback callback) {
  ios::CFNotificationCenterAddObserver(ios::CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
                                       callback, name, nullptr, kNoSuspensionBehavior);
}

}  // namespace

void loadStartupSettings() {
  RuntimeSettings& s = runtimeSettings();
  id d = readSettingsFile();
  observe(CFSTR("tactora.enable"), &onEnable);
  observe(CFSTR("tactora.disable"), &onDisable);
  observe(CFSTR("tc8_setting_updated"), &onSettingsUpdated);
  if (!d) {
    s.vibrationDisabled = false;
    s.vibrationIntensity = 40.0f;
    s.quickUnlockOrWake = false;
    return;
  }
  id vibrate = settingIn(d, "vibrate");
  s.vibrationDisabled = vibrate ? !boolOf(vibrate) : false;
  id intensity = settingIn(d, "tactora.intensity");
  s.vibrationIntensity = intensity ? floatOf(intensity) : 40.0f;
  s.quickUnlockOrWake = presentAndTrue(d, "quickunlock");
  if (presentAndTrue(d, "quickwake")) s.quickUnlockOrWake = true;
  if (id slider = settingIn(d, "doubletap.slider")) {
    const float f = floatOf(slider);
    s.tapWindow_s = f > 0.5f ? 0.5 : static_cast<double>(f);
  }
}

void reloadSettings() {
  RuntimeSettings& s = runtimeSettings();
  s.keepCopy(readSettingsFile());
  id d = s.cachedSettings;
  if (!d) return;
  id vibrate = settingIn(d, "vibrate");
  s.vibrationDisabled = vibrate ? !boolOf(vibrate) : false;
  id intensity = settingIn(d, "tactora.intensity");
  s.vibrationIntensity = intensity ? floatOf(intensity) : 60.0f;
  if (presentAndTrue(d, "quickunlock") || presentAndTrue(d, "quickwake")) {
    s.quickUnlockOrWake = true;
  } else {
    s.quickUnlockOrWake = false;
    quickUnlockState().releaseAssertion();
  }
  if (id slider = settingIn(d, "doubletap.slider"))
    s.tapWindow_s = static_cast<double>(floatOf(slider));
}

void resumeFeature() {
  runtimeSettings().runtimeDisabled = false;
  if (uiLocked()) return;
  ios::msgSend<void()>(sharedMonitor(), "_startFingerDetection"_sel);
}

void suspendFeature() { runtimeSettings().runtimeDisabled = true; }

}  // namespace tactora::TACTORA_NS
