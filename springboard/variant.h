// The SpringBoard plug-in is one set of sources built twice: once as tactora8 (TACTORA_IOS=8)
// and once as tactora9 (TACTORA_IOS=9). Each build lives in its own namespace so that both can
// be linked into one simulator.
#pragma once

#if TACTORA_IOS == 8
#define TACTORA_NS ios8
#elif TACTORA_IOS == 9
#define TACTORA_NS ios9
#else
#error "TACTORA_IOS must be 8 or 9"
#endif

namespace tactora::TACTORA_NS {
inline constexpr bool kIOS9 = TACTORA_IOS == 9;
}  // namespace tactora::TACTORA_NS
