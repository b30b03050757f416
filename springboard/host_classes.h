// SpringBoard's and the frameworks' classes the plug-in sends to, each remembered at its first
// successful look-up (a class not found yet is looked up again next time).
#pragma once

#include <ios/image.h>

#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

struct HostClasses {
  Class springBoard = nil;
  Class uiApplication = nil;
  Class lockScreenManager = nil;
  Class userAgent = nil;
  Class monitor = nil;
  Class reachabilityManager = nil;
  Class screenShotter = nil;
  Class assistantController = nil;
  Class quillon = nil;
  Class timer = nil;
  Class number = nil;
  Class string = nil;
  Class dictionary = nil;
  Class fileManager = nil;
  Class object = nil;
  Class trigger = nil;
  Class quickUnlockController = nil;
};

// The class kept in `field`, looked up by `name` until found.
inline Class hostClass(Class HostClasses::*field, const char* name) {
  return cachedClass(ios::imageStatic<HostClasses>().*field, name);
}

}  // namespace tactora::TACTORA_NS
