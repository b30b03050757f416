// Core Foundation as the plug-ins use it: objects freed with CFRelease, constant strings and the
// Darwin notification center. Core Foundation objects are the runtime's objects (toll-free), so
// their references are `id` here.
#pragma once

#include <cstdint>

#include <ios/foundation.h>
#include <ios/objc.h>

namespace ios {

using CFTypeRef = id;
using CFStringRef = id;
using CFDictionaryRef = id;
using CFIndex = long;
using Boolean = bool;
struct __CFAllocator;
using CFAllocatorRef = const __CFAllocator*;
extern const CFAllocatorRef kCFAllocatorDefault;

void CFRelease(CFTypeRef object);
CFTypeRef CFRetain(CFTypeRef object);

// `CFSTR("text")`: a constant string.
template <size_t N>
CFStringRef CFSTR(const char (&text)[N]) {
  return detail::constantString(text);
}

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

CFNotificationCenterRef CFNotificationCenterGetDarwinNotifyCenter();
// The callback runs on the observer's run loop, in the image that registered it, with the
// `observer` pointer as given (the image's own state, typically).
void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer,
                                     CFNotificationCallback callback, CFStringRef name,
                                     const void* object,
                                     CFNotificationSuspensionBehavior suspensionBehavior);
void CFNotificationCenterPostNotification(CFNotificationCenterRef center, CFStringRef name,
                                          const void* object, CFDictionaryRef userInfo,
                                          Boolean deliverImmediately);

}  // namespace ios
