// The device's own classes a plug-in asks about it: UIDevice, UIScreen, NSFileManager and
// UIApplication.
#include "host/foundation.h"
#include "host/foundation_shared.h"
#include "host/process.h"
#include "host/world.h"

namespace host {

namespace {

using foundation_detail::platformOf;
using foundation_detail::ProcessPlatform;

// Made on the first ask and kept in the process's platform state, so every later ask in that
// process answers the same object; other processes get their own.
Id singleton(Process& p, Id ProcessPlatform::*field, const char* className) {
  ProcessPlatform& pp = platformOf(p);
  if (!(pp.*field)) {
    pp.*field = p.runtime().createInstance(p.runtime().getClass(className));
    p.runtime().disown(pp.*field);
  }
  return pp.*field;
}

}  // namespace

// Looks up NSObject as the superclass, so it must run after defineNSObject, as
// installPlatformClasses orders it.
void foundation_detail::defineDeviceClasses(Process& p) {
  Runtime& rt = p.runtime();
  Class* ns = rt.getClass("NSObject");
  Class* dev = rt.defineClass("UIDevice", ns);
  // Defined on the metaclass (isa of the class), so currentDevice is a class method.
  defineMethod<Id()>(dev->isa(), "currentDevice",
                     [&p](Id, Sel) { return singleton(p, &ProcessPlatform::device, "UIDevice"); });
  defineMethod<Id()>(dev, "systemVersion",
                     [&p](Id, Sel) { return makeString(p.world().info().systemVersion); });
  // A device that does not answer userInterfaceIdiom has no such method at all.
  if (p.world().info().idiom)
    defineMethod<int64_t()>(dev, "userInterfaceIdiom",
                            [&p](Id, Sel) { return int64_t(p.world().info().idiom.value_or(0)); });
  Class* scr = rt.defineClass("UIScreen", ns);
  defineMethod<Id()>(scr->isa(), "mainScreen",
                     [&p](Id, Sel) { return singleton(p, &ProcessPlatform::screen, "UIScreen"); });
  // The origin is always 0,0; width and height come from the world's device info, read at each
  // call.
  defineMethod<CGRect()>(scr, "bounds", [&p](Id, Sel) {
    return ios::CGRectMake(0, 0, p.world().info().screenWidth, p.world().info().screenHeight);
  });
  Class* fm = rt.defineClass("NSFileManager", ns);
  defineMethod<Id()>(fm->isa(), "defaultManager", [&p](Id, Sel) {
    return singleton(p, &ProcessPlatform::fileManager, "NSFileManager");
  });
  defineMethod<bool(Id)>(fm, "fileExistsAtPath:", [&p](Id, Sel, Id path) {
    // A nil or non-string path gives a null text and the answer false, without touching the root.
    const std::string* text = stringOf(path);
    return text && p.world().root().exists(*text);
  });
  // The application class; each app sets its application object with setSharedApplication.
  Class* app = rt.defineClass("UIApplication", ns);
  // Nil until setSharedApplication has run for this process.
  defineMethod<Id()>(app->isa(), "sharedApplication",
                     [&p](Id, Sel) { return platformOf(p).application; });
}

// Each call replaces the previous object.
void setSharedApplication(Process& p, Id app) {
  foundation_detail::platformOf(p).application = app;
}

}  // namespace host
