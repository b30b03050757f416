#include "springboard/haptics/vibration.h"

#include <sys/utsname.h>

#include <algorithm>
#include <string>

#include "host/foundation.h"
#include "host/notify.h"
#include "host/services.h"
#include "springboard/settings/settings_file.h"

namespace tactora::TACTORA_NS {

namespace {
constexpr uint32_t kVibrateSystemSound = 0xFFF;

host::PValue vibePattern(float pulse) {
  return host::PValue(host::PArray{host::PValue(true), host::PValue(pulse)});
}

bool directWay(const PluginState& s) {
  auto v = currentSetting(s, "override_vibrate");
  return !v || host::intValue(*v) != 0;
}
}  // namespace

float pulseValue(PluginState& s, float base) {
  const float half = base * 0.5f;
  Id device = host::send<Id()>(cachedClass(s.deviceClass, "UIDevice"), host::sel("currentDevice"));
  if (host::send<bool(Sel)>(device, host::sels::respondsToSelector(),
                            host::sel("userInterfaceIdiom")) &&
      host::send<int64_t()>(device, host::sel("userInterfaceIdiom")) != 0)
    return half;
  Id screen = host::send<Id()>(cachedClass(s.screenClass, "UIScreen"), host::sel("mainScreen"));
  const host::CGRect bounds = host::send<host::CGRect()>(screen, host::sel("bounds"));
  return std::max(bounds.size.width, bounds.size.height) == 568.0 ? base : half;
}

host::PDict fullPattern(float pulse) {
  return host::PDict{{"Intensity", host::PValue(0.1f)},
                     {"OffDuration", host::PValue(0.0f)},
                     {"OnDuration", host::PValue(0.1f)},
                     {"TotalDuration", host::PValue(0.1f)},
                     {"VibePattern", vibePattern(pulse)}};
}

host::PDict shortPattern(float pulse) {
  return host::PDict{{"VibePattern", vibePattern(pulse)}, {"Intensity", host::PValue(0.7f)}};
}

void playVibration(PluginState& s) {
  if (!directWay(s)) {
    host::AudioServicesPlaySystemSoundWithVibration(
        kVibrateSystemSound, nullptr, shortPattern(pulseValue(s, s.vibrationIntensity)));
    return;
  }
  if constexpr (kIOS9) {
    // The iOS 9 SpringBoard does not drive the vibrator: the media server plug-in plays it.
    struct utsname info;
    host::uname(&info);
    const std::string model = info.machine;
    host::notify_post(model == "iPhone8,1" || model == "iPhone8,2" ? kVibrate6sNotification
                                                                   : kVibrateNot6sNotification);
  } else {
    if (!s.vibratorInitialised) {
      host::FigVibratorInitialize(0);
      s.vibratorInitialised = true;
    }
    host::FigVibratorPlayVibrationWithDictionary(fullPattern(pulseValue(s, s.vibrationIntensity)),
                                                 0, 0, nullptr, nullptr);
  }
}

}  // namespace tactora::TACTORA_NS
