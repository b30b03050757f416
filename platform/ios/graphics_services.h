// GraphicsServices: system events made from an event record.
#pragma once

#include <cstddef>
#include <cstdint>

#include <ios/objc.h>

namespace ios {

using GSEventRef = id;  // a Core Foundation object: CFRelease frees it
inline constexpr size_t kGSEventRecordSize = 80;  // the record's bytes, little-endian
uint64_t GSCurrentEventTimestamp();
GSEventRef GSEventCreateWithEventRecord(const uint8_t* record);

}  // namespace ios
