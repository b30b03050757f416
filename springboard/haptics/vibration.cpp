/*
 * Plays the touch vibration. By default it takes the direct route; when override_vibrate is set to
 * 0, it plays AudioToolbox's vibrating system sound instead, with a short pattern derived from the
 * current intensity setting.
 */
#include "springboard/haptics/vibration.h"

#include <ios/dlfcn.h>
#include <ios/image.h>
#include <ios/media.h>

#include "plugin_common/vibration_pattern.h"
#include "springboard/settings/settings_file.h"
#include "springboard/settings/settings_state.h"
#include "springboard/variant_rules.h"

namespace tactora::TACTORA_NS {

namespace {
constexpr ios::SystemSoundID kVibrateSystemSound = 0xFFF;

bool directWay() {
  id v = currentSetting("override_vibrate");
  // A missing key, or any nonzero value, selects the direct route. Only an explicit 0 selects the
  // system sound.
  return !v || intOf(v) != 0;
}
}  // namespace

namespace {
// AudioToolbox's private vibrating system sound, found by name once per process.
struct SystemSound {
  bool lookedUp = false;
  ios::AudioServicesPlaySystemSoundWithVibrationFn* play = nullptr;
};
}  // namespace

void playVibration() {
  if (!directWay()) {
    SystemSound& sound = ios::imageStatic<SystemSound>();
    if (!sound.lookedUp) {
      sound.play = ios::symbolAs<ios::AudioServicesPlaySystemSoundWithVibrationFn>(
          ios::RTLD_DEFAULT, "AudioServicesPlaySystemSoundWithVibration");
      // lookedUp is set even when the symbol is not found, so a failed look-up is not retried and
      // play stays null.
      sound.lookedUp = true;
    }
    // With no function found, nothing plays and the direct route is not tried instead.
    if (sound.play)
      sound.play(kVibrateSystemSound, nil,
                 common::shortPattern(common::pulseValue(runtimeSettings().vibrationIntensity)));
    return;
  }
  playDirectVibration();
}

}  // namespace tactora::TACTORA_NS
