// CoreMedia's vibrator and AudioToolbox's vibrate system sound. All three functions are private:
// no public header promises them and the library that exports each differs between releases, so
// a plug-in finds them by name (`symbolAs<FigVibratorInitializeFn>(RTLD_DEFAULT,
// "FigVibratorInitialize")`) and does without one that is missing, instead of linking them and
// having the loader refuse the whole image when a guess is wrong. These are their types.
#pragma once

#include <ios/corefoundation.h>

#include <cstdint>

namespace ios {

using SystemSoundID = uint32_t;
inline constexpr SystemSoundID kSystemSoundID_Vibrate = 4095;
using FigVibratorInitializeFn = void(int32_t arg);
using FigVibratorPlayVibrationWithDictionaryFn = void(CFDictionaryRef pattern, int32_t a, int32_t b,
                                                      void* c, void* d);
using AudioServicesPlaySystemSoundWithVibrationFn = void(SystemSoundID sound, id object,
                                                         CFDictionaryRef pattern);

}  // namespace ios
