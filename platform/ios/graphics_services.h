// GraphicsServices: system events made from an event record. The framework is private: a
// plug-in finds its functions by name with symbolAs (see ios/media.h for why); these are their
// types.
#pragma once

#include <ios/objc.h>

#include <cstddef>
#include <cstdint>

namespace ios {

using GSEventRef = id;                            // a Core Foundation object: CFRelease frees it
inline constexpr size_t kGSEventRecordSize = 80;  // the record's bytes, little-endian
using GSCurrentEventTimestampFn = uint64_t();
using GSEventCreateWithEventRecordFn = GSEventRef(const uint8_t* record);

}  // namespace ios
