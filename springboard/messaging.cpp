#include "springboard/messaging.h"

namespace tactora::TACTORA_NS {

namespace {
bool answersNumbers(id value) {
  if (!value) return false;
  const SEL isKind = sel("isKindOfClass:");
  return ios::msgSend<bool(Class)>(value, isKind, ios::objc_getClass("NSNumber")) ||
         ios::msgSend<bool(Class)>(value, isKind, ios::objc_getClass("NSString"));
}
}  // namespace

Class cachedClass(Class& slot, const char* name) {
  if (!slot) slot = ios::objc_getClass(name);
  return slot;
}

id newObject(Class cls) {
  return ios::msgSend<id()>(ios::msgSend<id()>(cls, sel("alloc")), sel("init"));
}

void setHeld(id& slot, id value) {
  if (value) ios::msgSend<id()>(value, sel("retain"));
  if (slot) ios::msgSend<void()>(slot, sel("release"));
  slot = value;
}

bool isTimer(id object) {
  return ios::msgSend<bool(Class)>(object, sel("isKindOfClass:"), ios::objc_getClass("NSTimer"));
}

bool boolOf(id value) {
  return answersNumbers(value) && ios::msgSend<bool()>(value, sel("boolValue"));
}

int intOf(id value) {
  return answersNumbers(value) ? ios::msgSend<int()>(value, sel("intValue")) : 0;
}

float floatOf(id value) {
  return answersNumbers(value) ? ios::msgSend<float()>(value, sel("floatValue")) : 0.0f;
}

}  // namespace tactora::TACTORA_NS
