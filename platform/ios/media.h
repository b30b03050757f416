// CoreMedia's vibrator and AudioToolbox's vibrate system sound.
#pragma once

#include <cstdint>

#include <ios/corefoundation.h>

namespace ios {

using SystemSoundID = uint32_t;
inline constexpr SystemSoundID kSystemSoundID_Vibrate = 4095;
void FigVibratorInitialize(int32_t arg);
void FigVibratorPlayVibrationWithDictionary(CFDictionaryRef pattern, int32_t a, int32_t b,
                                            void* c, void* d);
void AudioServicesPlaySystemSoundWithVibration(SystemSoundID sound, id object,
                                               CFDictionaryRef pattern);

}  // namespace ios
