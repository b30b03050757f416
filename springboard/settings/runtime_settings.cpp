#include "springboard/settings/runtime_settings.h"

#include "host/notify.h"
#include "host/services.h"
#include "springboard/gestures/recogniser.h"
#include "springboard/quickunlock/monitor_hooks.h"
#include "springboard/settings/settings_file.h"

namespace tactora::TACTORA_NS {

namespace {

const host::PValue* find(const host::PDict& d, const char* key) {
  auto it = d.find(key);
  return it == d.end() ? nullptr : &it->second;
}

bool presentAndTrue(const host::PDict& d, const char* key) {
  const host::PValue* v = find(d, key);
  return v && host::boolValue(*v);
}

void observe(PluginState& s, const char* name, void (*handler)(PluginState&)) {
  PluginState* state = &s;
  host::CFNotificationCenterAddObserver(
      host::CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
      [state, handler](host::CFNotificationCenterRef, void*, const std::string&, const void*,
                       const host::PDict*) { handler(*state); },
      name, nullptr, 0);
}

}  // namespace

void loadStartupSettings(PluginState& s) {
  const std::optional<host::PDict> d = readSettingsFile();
  observe(s, "tactora.enable", &resumeFeature);
  observe(s, "tactora.disable", &suspendFeature);
  observe(s, "tc8_setting_updated", &reloadSettings);
  if (!d) {
    s.vibrationDisabled = false;
    s.vibrationIntensity = 40.0f;
    s.quickUnlockOrWake = false;
    return;
  }
  const host::PValue* vibrate = find(*d, "vibrate");
  s.vibrationDisabled = vibrate ? !host::boolValue(*vibrate) : false;
  const host::PValue* intensity = find(*d, "tactora.intensity");
  s.vibrationIntensity = intensity ? host::floatValue(*intensity) : 40.0f;
  s.quickUnlockOrWake = presentAndTrue(*d, "quickunlock");
  if (presentAndTrue(*d, "quickwake")) s.quickUnlockOrWake = true;
  if (const host::PValue* slider = find(*d, "doubletap.slider")) {
    const float f = host::floatValue(*slider);
    s.tapWindow_s = f > 0.5f ? 0.5 : static_cast<double>(f);
  }
}

void reloadSettings(PluginState& s) {
  s.cachedSettings = readSettingsFile();
  if (!s.cachedSettings) return;
  const host::PDict& d = *s.cachedSettings;
  const host::PValue* vibrate = find(d, "vibrate");
  s.vibrationDisabled = vibrate ? !host::boolValue(*vibrate) : false;
  const host::PValue* intensity = find(d, "tactora.intensity");
  s.vibrationIntensity = intensity ? host::floatValue(*intensity) : 60.0f;
  if (presentAndTrue(d, "quickunlock") || presentAndTrue(d, "quickwake")) {
    s.quickUnlockOrWake = true;
  } else {
    s.quickUnlockOrWake = false;
    if (s.powerAssertionID != 0) {
      host::IOPMAssertionRelease(s.powerAssertionID);
      s.powerAssertionID = 0;
    }
  }
  if (const host::PValue* slider = find(d, "doubletap.slider"))
    s.tapWindow_s = static_cast<double>(host::floatValue(*slider));
}

void resumeFeature(PluginState& s) {
  s.runtimeDisabled = false;
  if (uiLocked(s)) return;
  host::send<void()>(sharedMonitor(s), host::sel("_startFingerDetection"));
}

void suspendFeature(PluginState& s) { s.runtimeDisabled = true; }

}  // namespace tactora::TACTORA_NS
