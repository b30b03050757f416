// CoreMedia's vibrator and AudioToolbox's vibrate system sound (private functions, C linkage).
// The plug-ins reach them through dlsym and never bind to them: a wrong guess of the library that
// exports one cannot stop the whole image loading.
#pragma once

#include <ios/corefoundation.h>
#include <stdint.h>

namespace ios {

using SystemSoundID = uint32_t;
inline constexpr SystemSoundID kSystemSoundID_Vibrate = 4095;
// Their types, for symbolAs: the plug-ins find them by name and never bind to them.
using FigVibratorInitializeFn = void(int32_t arg);
using FigVibratorPlayVibrationWithDictionaryFn = void(CFDictionaryRef pattern, int32_t a,
                                                      int32_t b, void* c, void* d);
using AudioServicesPlaySystemSoundWithVibrationFn = void(SystemSoundID sound, id object,
                                                         CFDictionaryRef pattern);

}  // namespace ios
