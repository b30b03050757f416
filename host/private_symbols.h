// The simulated private libraries' functions in the contract's types (ios/media.h,
// ios/graphics_services.h): what the simulated device exports by name for a plug-in's dlsym.
#pragma once

#include <ios/graphics_services.h>
#include <ios/media.h>

namespace host::exported {

uint64_t GSCurrentEventTimestamp();
ios::GSEventRef GSEventCreateWithEventRecord(const uint8_t* record);
void FigVibratorInitialize(int32_t arg);
void FigVibratorPlayVibrationWithDictionary(ios::CFDictionaryRef pattern, int32_t a, int32_t b,
                                            void* c, void* d);
void AudioServicesPlaySystemSoundWithVibration(ios::SystemSoundID sound, ios::id object,
                                               ios::CFDictionaryRef pattern);

}  // namespace host::exported
