#include "springboard/haptics/vibration.h"

#include <ios/coregraphics.h>
#include <ios/dlfcn.h>
#include <ios/foundation.h>
#include <ios/image.h>
#include <ios/media.h>

#include <algorithm>

#include "springboard/host_classes.h"
#include "springboard/settings/settings_file.h"
#include "springboard/settings/settings_state.h"
#include "springboard/variant_rules.h"

namespace tactora::TACTORA_NS {

namespace {
constexpr ios::SystemSoundID kVibrateSystemSound = 0xFFF;

id number(float f) {
  return ios::msgSend<id(float)>(ios::objc_getClass("NSNumber"), "numberWithFloat:"_sel, f);
}

id vibePattern(float pulse) {
  id on = ios::msgSend<id(bool)>(ios::objc_getClass("NSNumber"), "numberWithBool:"_sel, true);
  return ios::msgSend<id(id, ...)>(ios::objc_getClass("NSArray"), "arrayWithObjects:"_sel, on,
                                   number(pulse), nil);
}

void put(id dictionary, id value, id key) {
  ios::msgSend<void(id, id)>(dictionary, "setObject:forKey:"_sel, value, key);
}

id newPattern() {
  return ios::msgSend<id()>(ios::objc_getClass("NSMutableDictionary"), "dictionary"_sel);
}

bool directWay() {
  id v = currentSetting("override_vibrate");
  return !v || intOf(v) != 0;
}
}  // namespace

float pulseValue(float base) {
  const float half = base * 0.5f;
  id device = ios::msgSend<id()>(hostClass(&HostClasses::device, "UIDevice"), "currentDevice"_sel);
  if (ios::msgSend<bool(SEL)>(device, "respondsToSelector:"_sel, "userInterfaceIdiom"_sel) &&
      ios::msgSend<long()>(device, "userInterfaceIdiom"_sel) != 0)
    return half;
  id screen = ios::msgSend<id()>(hostClass(&HostClasses::screen, "UIScreen"), "mainScreen"_sel);
  const ios::CGRect bounds = ios::msgSend<ios::CGRect()>(screen, "bounds"_sel);
  return std::max(bounds.size.width, bounds.size.height) == 568.0 ? base : half;
}

id fullPattern(float pulse) {
  id d = newPattern();
  put(d, number(0.1f), ios::NSSTR("Intensity"));
  put(d, number(0.0f), ios::NSSTR("OffDuration"));
  put(d, number(0.1f), ios::NSSTR("OnDuration"));
  put(d, number(0.1f), ios::NSSTR("TotalDuration"));
  put(d, vibePattern(pulse), ios::NSSTR("VibePattern"));
  return d;
}

id shortPattern(float pulse) {
  id d = newPattern();
  put(d, vibePattern(pulse), ios::NSSTR("VibePattern"));
  put(d, number(0.7f), ios::NSSTR("Intensity"));
  return d;
}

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
      sound.lookedUp = true;
    }
    if (sound.play)
      sound.play(kVibrateSystemSound, nil,
                 shortPattern(pulseValue(runtimeSettings().vibrationIntensity)));
    return;
  }
  playDirectVibration();
}

}  // namespace tactora::TACTORA_NS
