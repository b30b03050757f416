/*
 * Registers two Darwin-notification observers when the image loads, and each notification plays
 * one vibration through the FigVibrator functions, which are found by name at play time. A
 * fixed-6s request uses a constant pulse. The other request reads the intensity from the settings
 * file on every play, so a changed setting applies to the next vibration. No state is kept between
 * calls.
 */
#include "mediaserv/mediaserv.h"

#include <ios/corefoundation.h>
#include <ios/dlfcn.h>
#include <ios/foundation.h>
#include <ios/media.h>
#include <ios/objc.h>

#include "plugin_common/names.h"
#include "plugin_common/vibration_pattern.h"

namespace tactora {

namespace {

using ios::id;
using ios::nil;

// Given straight to fullPattern, without going through pulseValue as a read intensity does.
constexpr float kFixed6sPulse = 30.0f;
// Used when the settings file or its intensity key is absent; it still goes through pulseValue.
constexpr float kDefaultIntensity = 60.0f;

// The Darwin center delivers every notification at once whatever the behaviour asked; the
// plug-in has always asked none.
constexpr auto kNoSuspensionBehavior = static_cast<ios::CFNotificationSuspensionBehavior>(0);

using FigInitialize = ios::FigVibratorInitializeFn;
using FigPlay = ios::FigVibratorPlayVibrationWithDictionaryFn;

// Registering an already known name answers the same selector, so looking it up on each send is
// harmless.
ios::SEL sel(const char* name) { return ios::sel_registerName(name); }

// A nil object answers false without sending a message.
bool isKind(id object, const char* className) {
  return object && ios::msgSend<bool(ios::Class)>(object, sel("isKindOfClass:"),
                                                  ios::objc_getClass(className));
}

// The intensity the settings file holds; a value of another kind (data, a date) reads as 0.
float intensityFromFile() {
  // Read anew on each play; an unreadable or missing file gives nil, and so the default.
  id settings =
      ios::msgSend<id(id)>(ios::objc_getClass("NSDictionary"), sel("dictionaryWithContentsOfFile:"),
                           ios::NSSTR(common::kSettingsPath));
  if (!settings) return kDefaultIntensity;
  id value =
      ios::msgSend<id(id)>(settings, sel("objectForKey:"), ios::NSSTR(common::kIntensityKey));
  if (!value) return kDefaultIntensity;
  // The kind check comes before floatValue, so only a number or a string is ever sent it, and a
  // string such as "75" reads as 75.0.
  if (!isKind(value, "NSNumber") && !isKind(value, "NSString")) return 0.0f;
  return ios::msgSend<float()>(value, sel("floatValue"));
}

// One vibration per request. The vibrator is looked up and initialised before every play.
void play(bool fixed6s) {
  // Without the initialiser symbol nothing plays, and nothing is logged.
  FigInitialize* init = ios::symbolAs<FigInitialize>(ios::RTLD_DEFAULT, "FigVibratorInitialize");
  if (!init) return;
  init(0);
  FigPlay* playFn =
      ios::symbolAs<FigPlay>(ios::RTLD_DEFAULT, "FigVibratorPlayVibrationWithDictionary");
  if (!playFn) return;
  // The fixed path never opens the settings file.
  const float pulse = fixed6s ? kFixed6sPulse : common::pulseValue(intensityFromFile());
  playFn(common::fullPattern(pulse), 0, 0, nullptr, nullptr);
}

// Both callbacks ignore every argument: which one runs depends only on the notification name it
// was registered for.
void vibrate6s(ios::CFNotificationCenterRef, void*, ios::CFStringRef, const void*,
               ios::CFDictionaryRef) {
  play(true);
}

void vibrateNot6s(ios::CFNotificationCenterRef, void*, ios::CFStringRef, const void*,
                  ios::CFDictionaryRef) {
  play(false);
}

}  // namespace

// Both observers are registered with a null observer and a null object, so each posts of that name
// reaches them whatever the sender.
void tcMediaservConstructor() {
  ios::CFNotificationCenterRef center = ios::CFNotificationCenterGetDarwinNotifyCenter();
  ios::CFNotificationCenterAddObserver(center, nullptr, &vibrate6s,
                                       ios::NSSTR(common::kVibrate6sNotification), nullptr,
                                       kNoSuspensionBehavior);
  ios::CFNotificationCenterAddObserver(center, nullptr, &vibrateNot6s,
                                       ios::NSSTR(common::kVibrateNot6sNotification), nullptr,
                                       kNoSuspensionBehavior);
}

}  // namespace tactora
