/*
 * Host versions of the system calls plug-ins make, each acting on the current process's world.
 * Event constructors build runtime objects through makeObject, which defines the named class under
 * NSObject on first use, and then fill in their fields. Clocks read the world's virtual
 * nanoseconds, power assertions go through its power registry, and the rest record the arguments
 * they were handed as trace ops.
 */
#include "host/services.h"

#include <cstring>

#include "host/context.h"
#include "host/process.h"
#include "host/trace_hook.h"
#include "host/world.h"

namespace host {

namespace {
// Looked up on every call, so each service acts on whichever process is current at that moment.
World& world() { return currentProcess().world(); }

// A class name maps to one C++ type: the first call defines the class with a factory for T, later
// calls reuse it, and the static_cast assumes the instance came from that factory.
template <class T>
T* makeObject(const char* className) {
  Runtime& rt = currentProcess().runtime();
  Class* cls = rt.getClass(className);
  if (!cls) {
    cls = rt.defineClass(className, rt.getClass("NSObject"));
    cls->setFactory([](Class* c) { return std::make_unique<T>(c); });
  }
  return static_cast<T*>(rt.createInstance(cls));
}
}  // namespace

uint64_t mach_absolute_time() { return uint64_t(world().now_ns()); }

// Only its address matters: IOHIDEventCreateKeyboardEvent takes an allocator and ignores it.
static CFAllocator defaultAllocator;
CFAllocator* const kCFAllocatorDefault = &defaultAllocator;

Json HIDEvent::describe() const {
  // Key by key: every home press the plug-in sends is traced with this, and a braced list of
  // pairs builds each value twice.
  Json j = Json::object();
  j.get_ref<Json::object_t&>().reserve(5);
  j["usagePage"] = usagePage;
  j["usage"] = usage;
  j["down"] = down ? 1 : 0;
  j["options"] = options;
  j["timestamp"] = timestamp;
  return j;
}

Id IOHIDEventCreateKeyboardEvent(CFAllocator*, uint64_t timestamp, uint32_t usagePage,
                                 uint32_t usage, bool down, uint32_t options) {
  auto* e = makeObject<HIDEvent>("__IOHIDEvent");
  e->timestamp = timestamp;
  e->usagePage = usagePage;
  e->usage = usage;
  e->down = down;
  e->options = options;
  return e;
}

int32_t GSEvent::type() const {
  int32_t t;
  std::memcpy(&t, record, sizeof t);  // the device is little-endian, as the phone is
  return t;
}

uint64_t GSEvent::timestamp() const {
  uint64_t t;
  // Bytes 48 to 55 hold the timestamp, and bytes 0 to 3 the type.
  std::memcpy(&t, record + 48, sizeof t);
  return t;
}

Json GSEvent::describe() const {
  bool otherBytesZero = true;
  // Checks every byte except the type and timestamp; one nonzero byte at, say, offset 4 makes this
  // false.
  for (size_t i = 0; i < kGSEventRecordSize; ++i)
    if ((i < 4 || (i >= 48 && i < 56)) == false && record[i] != 0) otherBytesZero = false;
  return Json{{"type", type()}, {"timestamp", timestamp()}, {"otherBytesZero", otherBytesZero}};
}

uint64_t GSCurrentEventTimestamp() { return uint64_t(world().now_ns()); }

Id GSEventCreateWithEventRecord(const uint8_t* record) {
  auto* e = makeObject<GSEvent>("__GSEvent");
  // A null record leaves all 80 bytes zero, so type and timestamp both read as 0.
  if (record) std::memcpy(e->record, record, kGSEventRecordSize);
  return e;
}

IOReturn IOPMAssertionCreateWithDescription(const char* assertionType, const char* name,
                                            const char* details, const char* reason,
                                            const char* bundlePath, double timeout_s,
                                            const char* timeoutAction, IOPMAssertionID* outId) {
  World& w = world();
  // A null type is registered as an empty string; the power registry hands out the id.
  const IOPMAssertionID id = w.power().create(assertionType ? assertionType : "");
  // Keeps a null argument distinct from an empty one in the record.
  auto text = [](const char* s) { return s ? Json(s) : Json(nullptr); };
  // The assertion is made and 0 returned whether or not the trace keeps this op.
  if (w.trace().wants("IOPMAssertionCreateWithDescription"))
    w.recordOp("IOPMAssertionCreateWithDescription", Json{{"type", text(assertionType)},
                                                          {"name", text(name)},
                                                          {"details", text(details)},
                                                          {"reason", text(reason)},
                                                          {"bundlePath", text(bundlePath)},
                                                          {"timeout", timeout_s},
                                                          {"timeoutAction", text(timeoutAction)},
                                                          {"id", id}});
  if (outId) *outId = id;
  return 0;
}

IOReturn IOPMAssertionRelease(IOPMAssertionID id) {
  World& w = world();
  // An id that was never created, or was already released, is not held.
  const bool held = w.power().release(id);
  if (w.trace().wants("IOPMAssertionRelease"))
    w.recordOp("IOPMAssertionRelease", Json{{"id", id}, {"held", held}});
  return held ? 0 : int32_t(0xE00002C2);  // kIOReturnBadArgument for an unknown assertion
}

void FigVibratorInitialize(int32_t arg) {
  recordOp(world(), "FigVibratorInitialize", {{"arg", arg}});
}

void FigVibratorPlayVibrationWithDictionary(const PDict& pattern, int32_t a, int32_t b, void* c,
                                            void* d) {
  // Written from the pattern itself, and made into JSON only for a record someone keeps: a
  // vibration comes with every touch.
  auto pointer = [](void* p) { return p ? TraceValue("pointer") : TraceValue(nullptr); };
  recordOp(world(), "FigVibratorPlayVibrationWithDictionary",
           {{"pattern", pattern}, {"a", a}, {"b", b}, {"c", pointer(c)}, {"d", pointer(d)}});
}

void AudioServicesPlaySystemSoundWithVibration(uint32_t soundId, void* object,
                                               const PDict& pattern) {
  World& w = world();
  // Returns before the pattern is turned into JSON when the op is not wanted.
  if (!w.trace().wants("AudioServicesPlaySystemSoundWithVibration")) return;
  w.recordOp("AudioServicesPlaySystemSoundWithVibration",
             Json{{"soundId", soundId},
                  {"object", traceArg(object)},
                  {"pattern", toJson(PValue(pattern))}});
}

}  // namespace host
