// The system services the plug-ins call besides the object runtime: HID keyboard events,
// GraphicsServices events, power assertions, the vibrator and the vibrate system sound, and
// the clocks. Each records what it was handed in the trace when a plug-in calls it.
#pragma once

#include <ios/corefoundation.h>

#include <cstdint>
#include <string>

#include "host/object.h"
#include "host/plist.h"

namespace host {

// Mach absolute time: the virtual clock in nanoseconds (a time base of 1/1).
uint64_t mach_absolute_time();

// IOHIDEventRef: a keyboard event object.
class HIDEvent : public Object {
 public:
  using Object::Object;
  uint64_t timestamp = 0;
  uint32_t usagePage = 0;
  uint32_t usage = 0;
  bool down = false;
  uint32_t options = 0;
  Json describe() const override;
};
struct CFAllocator {};
extern CFAllocator* const kCFAllocatorDefault;
Id IOHIDEventCreateKeyboardEvent(CFAllocator* allocator, uint64_t timestamp, uint32_t usagePage,
                                 uint32_t usage, bool down, uint32_t options);
using ios::CFRelease;

// GraphicsServices: an event made from an 80-byte little-endian record.
inline constexpr size_t kGSEventRecordSize = 80;
class GSEvent : public Object {
 public:
  using Object::Object;
  uint8_t record[kGSEventRecordSize] = {};
  int32_t type() const;
  uint64_t timestamp() const;
  Json describe() const override;
};
uint64_t GSCurrentEventTimestamp();
// Reads kGSEventRecordSize bytes from `record`.
Id GSEventCreateWithEventRecord(const uint8_t* record);

// IOKit power management.
using IOPMAssertionID = uint32_t;
using IOReturn = int32_t;
IOReturn IOPMAssertionCreateWithDescription(const char* assertionType, const char* name,
                                            const char* details, const char* humanReadableReason,
                                            const char* localizationBundlePath, double timeout_s,
                                            const char* timeoutAction, IOPMAssertionID* outId);
IOReturn IOPMAssertionRelease(IOPMAssertionID id);

// CoreMedia's vibrator and AudioToolbox's vibrate system sound.
void FigVibratorInitialize(int32_t arg);
void FigVibratorPlayVibrationWithDictionary(const PDict& pattern, int32_t a, int32_t b, void* c,
                                            void* d);
void AudioServicesPlaySystemSoundWithVibration(uint32_t soundId, void* object,
                                               const PDict& pattern);

}  // namespace host
