// Core Foundation as the plug-ins use it: objects freed with CFRelease, constant strings and the
// Darwin notification center. Core Foundation objects are the runtime's objects (toll-free), so
// their references are `id` here.
#pragma once

#include <ios/foundation.h>
#include <ios/objc.h>

#include <cstdint>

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

}  // namespace ios

// `CFSTR("text")`: a constant string. A macro, as Core Foundation's own is, and in its shape: the
// argument is a string literal (a named array or a pointer does not compile, as on the phone,
// where the compiler builds the string), written without the `ios::` prefix. An NSString is a
// CFStringRef: text that is not a literal is `ios::NSSTR(array)`.
#define CFSTR(text) (::ios::detail::constantString("" text ""))

namespace ios {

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
