// IOKit: keyboard HID events and power assertions (C linkage).
#pragma once

#include <ios/corefoundation.h>
#include <stdint.h>

namespace ios {

using IOHIDEventRef = id;  // a Core Foundation object: CFRelease frees it
using IOOptionBits = uint32_t;
using AbsoluteTime = uint64_t;
using IOPMAssertionID = uint32_t;
using IOReturn = int32_t;
inline constexpr IOReturn kIOReturnSuccess = 0;

extern "C" {
IOHIDEventRef IOHIDEventCreateKeyboardEvent(CFAllocatorRef allocator, AbsoluteTime timestamp,
                                            uint32_t usagePage, uint32_t usage, Boolean down,
                                            IOOptionBits options);
IOReturn IOPMAssertionCreateWithDescription(CFStringRef assertionType, CFStringRef name,
                                            CFStringRef details, CFStringRef humanReadableReason,
                                            CFStringRef localizationBundlePath, double timeout_s,
                                            CFStringRef timeoutAction,
                                            IOPMAssertionID* assertionID);
IOReturn IOPMAssertionRelease(IOPMAssertionID assertionID);
}

}  // namespace ios
