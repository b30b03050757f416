// CoreMedia's vibrator and AudioToolbox's vibrate system sound (private functions, C linkage).
// A plug-in that reaches them through dlsym never binds to them; one that calls them links the
// library that exports them, and a wrong guess of that library stops the whole image loading.
#pragma once

#include <ios/corefoundation.h>
#include <stdint.h>

namespace ios {

using SystemSoundID = uint32_t;
inline constexpr SystemSoundID kSystemSoundID_Vibrate = 4095;
extern "C" {
void FigVibratorInitialize(int32_t arg);
void FigVibratorPlayVibrationWithDictionary(CFDictionaryRef pattern, int32_t a, int32_t b, void* c,
                                            void* d);
void AudioServicesPlaySystemSoundWithVibration(SystemSoundID sound, id object,
                                               CFDictionaryRef pattern);
}

}  // namespace ios
