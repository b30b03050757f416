#include "springboard/messaging.h"

#include "springboard/host_classes.h"

namespace tactora::TACTORA_NS {

namespace {
bool answersNumbers(id value) {
  if (!value) return false;
  const SEL isKind = "isKindOfClass:"_sel;
  return ios::msgSend<bool(Class)>(value, isKind, hostClass(&HostClasses::number, "NSNumber")) ||
         ios::msgSend<bool(Class)>(value, isKind, hostClass(&HostClasses::string, "NSString"));
}
}  // namespace

Class cachedClass(Class& slot, const char* name) {
  if (!slot) slot = ios::objc_getClass(name);
  return slot;
}

id newObject(Class cls) {
  return ios::msgSend<id()>(ios::msgSend<id()>(cls, "alloc"_sel), "init"_sel);
}

void setHeld(id& slot, id value) {
  if (value) ios::msgSend<id()>(value, "retain"_sel);
  if (slot) ios::msgSend<void()>(slot, "release"_sel);
  slot = value;
}

bool isTimer(id object) {
  return ios::msgSend<bool(Class)>(object, "isKindOfClass:"_sel,
                                   hostClass(&HostClasses::timer, "NSTimer"));
}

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
