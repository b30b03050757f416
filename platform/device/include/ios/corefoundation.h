// Core Foundation's own functions (C linkage). Its objects are the runtime's objects (toll-free),
// so their references are `id`, as in the contract; on arm64 that is the same pointer in the same
// register.
#pragma once

#include <ios/foundation.h>
#include <ios/objc.h>

namespace ios {

using CFTypeRef = id;
using CFStringRef = id;
using CFDictionaryRef = id;
using CFIndex = long;
// Core Foundation's Boolean is an unsigned char: one byte, 0 or 1, passed as bool is.
using Boolean = bool;
struct __CFAllocator;
using CFAllocatorRef = const __CFAllocator*;

struct __CFNotificationCenter;
using CFNotificationCenterRef = __CFNotificationCenter*;
using CFNotificationCallback = void (*)(CFNotificationCenterRef center, void* observer,
                                        CFStringRef name, const void* object,
                                        CFDictionaryRef userInfo);
enum CFNotificationSuspensionBehavior : CFIndex {
  CFNotificationSuspensionBehaviorDrop = 1,
  CFNotificationSuspensionBehaviorCoalesce = 2,
  CFNotificationSuspensionBehaviorHold = 3,
  CFNotificationSuspensionBehaviorDeliverImmediately = 4,
};

extern "C" {
extern const CFAllocatorRef kCFAllocatorDefault;
void CFRelease(CFTypeRef object);
CFTypeRef CFRetain(CFTypeRef object);
CFNotificationCenterRef CFNotificationCenterGetDarwinNotifyCenter(void);
void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer,
                                     CFNotificationCallback callback, CFStringRef name,
                                     const void* object,
                                     CFNotificationSuspensionBehavior suspensionBehavior);
void CFNotificationCenterPostNotification(CFNotificationCenterRef center, CFStringRef name,
                                          const void* object, CFDictionaryRef userInfo,
                                          Boolean deliverImmediately);
}

}  // namespace ios

// A macro, as Core Foundation's own, taking a string literal only (the contract's shape).
#define CFSTR(text) (::ios::detail::constantString("" text ""))
