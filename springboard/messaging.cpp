#include "springboard/messaging.h"

#include "springboard/host_classes.h"

namespace tactora::TACTORA_NS {

namespace {
// What isKindOfClass: answers, read from the runtime's class chain instead of asked by message:
// the sensor path tests a kind on every event, and none of these classes answers it otherwise.
bool isKindOf(id object, Class cls) {
  if (!object || !cls) return false;
  for (Class c = ios::object_getClass(object); c; c = ios::class_getSuperclass(c))
    if (c == cls) return true;
  return false;
}

bool answersNumbers(id value) {
  return isKindOf(value, hostClass(&HostClasses::number, "NSNumber")) ||
         isKindOf(value, hostClass(&HostClasses::string, "NSString"));
}
}  // namespace

Class cachedClass(Class& slot, const char* name) {
  if (!slot) slot = ios::objc_getClass(name);
  return slot;
}

id newObject(Class cls) {
  return ios::msgSend<id()>(ios::msgSend<id()>(cls, "alloc"_sel), "init"_sel);
}

bool isTimer(id object) { return isKindOf(object, hostClass(&HostClasses::timer, "NSTimer")); }

bool boolOf(id value) {
  return answersNumbers(value) && ios::msgSend<bool()>(value, "boolValue"_sel);
}

int intOf(id value) {
  return answersNumbers(value) ? ios::msgSend<int()>(value, "intValue"_sel) : 0;
}

float floatOf(id value) {
  return answersNumbers(value) ? ios::msgSend<float()>(value, "floatValue"_sel) : 0.0f;
}

}  // namespace tactora::TACTORA_NS
