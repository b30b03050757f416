#include "mediaserv/mediaserv.h"

#include <ios/corefoundation.h>
#include <ios/coregraphics.h>
#include <ios/dlfcn.h>
#include <ios/foundation.h>
#include <ios/media.h>
#include <ios/objc.h>

#include <algorithm>
#include <cstdint>

namespace tactora {

namespace {

using ios::id;
using ios::nil;

constexpr char kSettingsPath[] = "/var/mobile/Library/Preferences/com.brindlefox.tactora.plist";
constexpr float kFixed6sPulse = 30.0f;
constexpr float kDefaultIntensity = 60.0f;

// The Darwin center delivers every notification at once whatever the behaviour asked; the
// plug-in has always asked none.
constexpr auto kNoSuspensionBehavior = static_cast<ios::CFNotificationSuspensionBehavior>(0);

using FigInitialize = ios::FigVibratorInitializeFn;
using FigPlay = ios::FigVibratorPlayVibrationWithDictionaryFn;

ios::SEL sel(const char* name) { return ios::sel_registerName(name); }

bool isKind(id object, const char* className) {
  return object && ios::msgSend<bool(ios::Class)>(object, sel("isKindOfClass:"),
                                                  ios::objc_getClass(className));
}

// Full strength on a phone whose screen's longer side is 568 points, half everywhere else.
float pulseFor(float base) {
  const float half = base * 0.5f;
  id device = ios::msgSend<id()>(ios::objc_getClass("UIDevice"), sel("currentDevice"));
  if (ios::msgSend<bool(ios::SEL)>(device, sel("respondsToSelector:"), sel("userInterfaceIdiom")) &&
      ios::msgSend<long()>(device, sel("userInterfaceIdiom")) != 0)
    return half;
  id screen = ios::msgSend<id()>(ios::objc_getClass("UIScreen"), sel("mainScreen"));
  const ios::CGRect b = ios::msgSend<ios::CGRect()>(screen, sel("bounds"));
  return std::max(b.size.width, b.size.height) == 568.0 ? base : half;
}

// The intensity the settings file holds; a value of another kind (data, a date) reads as 0.
float intensityFromFile() {
  id settings =
      ios::msgSend<id(id)>(ios::objc_getClass("NSDictionary"), sel("dictionaryWithContentsOfFile:"),
                           ios::NSSTR(kSettingsPath));
  if (!settings) return kDefaultIntensity;
  id value = ios::msgSend<id(id)>(settings, sel("objectForKey:"), ios::NSSTR("tactora.intensity"));
  if (!value) return kDefaultIntensity;
  if (!isKind(value, "NSNumber") && !isKind(value, "NSString")) return 0.0f;
  return ios::msgSend<float()>(value, sel("floatValue"));
}

id number(float value) {
  return ios::msgSend<id(float)>(ios::objc_getClass("NSNumber"), sel("numberWithFloat:"), value);
}

id pattern(float pulse) {
  id onOff = ios::msgSend<id(id, ...)>(
      ios::objc_getClass("NSArray"), sel("arrayWithObjects:"),
      ios::msgSend<id(bool)>(ios::objc_getClass("NSNumber"), sel("numberWithBool:"), true),
      number(pulse), nil);
  id d = ios::msgSend<id()>(ios::objc_getClass("NSMutableDictionary"), sel("dictionary"));
  auto set = [d](id value, id key) {
    ios::msgSend<void(id, id)>(d, sel("setObject:forKey:"), value, key);
  };
  set(number(0.1f), ios::NSSTR("Intensity"));
  set(number(0.0f), ios::NSSTR("OffDuration"));
  set(number(0.1f), ios::NSSTR("OnDuration"));
  set(number(0.1f), ios::NSSTR("TotalDuration"));
  set(onOff, ios::NSSTR("VibePattern"));
  return d;
}

// One vibration per request. The vibrator is looked up and initialised before every play.
void play(bool fixed6s) {
  FigInitialize* init = ios::symbolAs<FigInitialize>(ios::RTLD_DEFAULT, "FigVibratorInitialize");
  if (!init) return;
  init(0);
  FigPlay* playFn =
      ios::symbolAs<FigPlay>(ios::RTLD_DEFAULT, "FigVibratorPlayVibrationWithDictionary");
  if (!playFn) return;
  const float pulse = fixed6s ? kFixed6sPulse : pulseFor(intensityFromFile());
  playFn(pattern(pulse), 0, 0, nullptr, nullptr);
}

void vibrate6s(ios::CFNotificationCenterRef, void*, ios::CFStringRef, const void*,
               ios::CFDictionaryRef) {
  play(true);
}

void vibrateNot6s(ios::CFNotificationCenterRef, void*, ios::CFStringRef, const void*,
                  ios::CFDictionaryRef) {
  play(false);
}

}  // namespace

void tcMediaservConstructor() {
  ios::CFNotificationCenterRef center = ios::CFNotificationCenterGetDarwinNotifyCenter();
  ios::CFNotificationCenterAddObserver(center, nullptr, &vibrate6s,
                                       CFSTR("com.brindlefox.tactora8.vibrate.6s"), nullptr,
                                       kNoSuspensionBehavior);
  ios::CFNotificationCenterAddObserver(center, nullptr, &vibrateNot6s,
                                       CFSTR("com.brindlefox.tactora8.vibrate.not6s"), nullptr,
                                       kNoSuspensionBehavior);
}

}  // namespace tactora
