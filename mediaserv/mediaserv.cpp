#include "mediaserv/mediaserv.h"

#include <algorithm>

#include "host/foundation.h"
#include "host/loader.h"
#include "host/notify.h"

namespace tactora {

namespace {

constexpr const char* kSettingsPath =
    "/var/mobile/Library/Preferences/com.brindlefox.tactora.plist";
constexpr const char* kVibrate6s = "com.brindlefox.tactora8.vibrate.6s";
constexpr const char* kVibrateNot6s = "com.brindlefox.tactora8.vibrate.not6s";
constexpr float kFixed6sPulse = 30.0f;
constexpr float kDefaultIntensity = 60.0f;

using FigInitialize = void(int32_t);
using FigPlay = void(const host::PDict&, int32_t, int32_t, void*, void*);

// Full strength on a phone whose screen's longer side is 568 points, half everywhere else.
float pulseFor(float base) {
  const float half = base * 0.5f;
  host::Id device =
      host::send<host::Id()>(host::objc_getClass("UIDevice"), host::sel("currentDevice"));
  if (host::send<bool(host::Sel)>(device, host::sels::respondsToSelector(),
                                  host::sel("userInterfaceIdiom")) &&
      host::send<int64_t()>(device, host::sel("userInterfaceIdiom")) != 0)
    return half;
  host::Id screen =
      host::send<host::Id()>(host::objc_getClass("UIScreen"), host::sel("mainScreen"));
  const host::CGRect b = host::send<host::CGRect()>(screen, host::sel("bounds"));
  return std::max(b.size.width, b.size.height) == 568.0 ? base : half;
}

float intensityFromFile() {
  auto settings = host::dictionaryWithContentsOfFile(kSettingsPath);
  if (!settings) return kDefaultIntensity;
  auto it = settings->find("tactora.intensity");
  return it == settings->end() ? kDefaultIntensity : host::floatValue(it->second);
}

// One vibration per request. The vibrator is looked up and initialised before every play.
void play(bool fixed6s) {
  const host::Symbol* init = host::dlsym(host::RTLD_DEFAULT, "FigVibratorInitialize");
  if (!init) return;
  host::symbolAs<FigInitialize> (*init)(0);
  const host::Symbol* playFn =
      host::dlsym(host::RTLD_DEFAULT, "FigVibratorPlayVibrationWithDictionary");
  if (!playFn) return;
  const float pulse = fixed6s ? kFixed6sPulse : pulseFor(intensityFromFile());
  const host::PDict pattern{
      {"Intensity", host::PValue(0.1f)},
      {"OffDuration", host::PValue(0.0f)},
      {"OnDuration", host::PValue(0.1f)},
      {"TotalDuration", host::PValue(0.1f)},
      {"VibePattern", host::PValue(host::PArray{host::PValue(true), host::PValue(pulse)})}};
  host::symbolAs<FigPlay> (*playFn)(pattern, 0, 0, nullptr, nullptr);
}

void observe(const char* name, bool fixed6s) {
  host::CFNotificationCenterAddObserver(
      host::CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
      [fixed6s](host::CFNotificationCenterRef, void*, const std::string&, const void*,
                const host::PDict*) { play(fixed6s); },
      name, nullptr, 0);
}

}  // namespace

host::ImageDef tcMediaservImage() {
  return host::ImageDef{"tc_mediaserv", [](host::ImageInstance&) {
                          observe(kVibrate6s, true);
                          observe(kVibrateNot6s, false);
                        }};
}

}  // namespace tactora
