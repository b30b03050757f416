#include "springboard/buttons/lock_button.h"

#include <cstring>

#include "host/foundation.h"
#include "host/services.h"

namespace tactora::TACTORA_NS {

namespace {
constexpr int32_t kLockButtonDown = 1010;
constexpr int32_t kLockButtonUp = 1011;
constexpr size_t kTypeOffset = 0;
constexpr size_t kTimestampOffset = 48;
constexpr int64_t kSource = 1;
constexpr int64_t kTouchCleanup_ns = 2000000000;

void setRecord(uint8_t (&record)[host::kGSEventRecordSize], int32_t type) {
  const uint64_t timestamp = host::GSCurrentEventTimestamp();
  std::memcpy(record + kTypeOffset, &type, sizeof type);  // little-endian, as on the phone
  std::memcpy(record + kTimestampOffset, &timestamp, sizeof timestamp);
}

void deliver(Id app, Id event, bool down) {
  if constexpr (kIOS9) {
    host::send<void(Id, int64_t)>(
        app, host::sel(down ? "_lockButtonDown:fromSource:" : "_lockButtonUp:fromSource:"), event,
        kSource);
  } else {
    host::send<void(Id)>(app, host::sel(down ? "lockButtonDown:" : "lockButtonUp:"), event);
  }
}
}  // namespace

void pressLockButton(PluginState& s) {
  uint8_t record[host::kGSEventRecordSize] = {};
  setRecord(record, kLockButtonDown);
  Id app = host::send<Id()>(cachedClass(s.uiApplicationClass, "UIApplication"),
                            host::sel("sharedApplication"));
  // Each event is made for one call and released after it, as the home button's are.
  Id down = host::GSEventCreateWithEventRecord(record);
  deliver(app, down, true);
  host::CFRelease(down);
  setRecord(record, kLockButtonUp);
  Id up = host::GSEventCreateWithEventRecord(record);
  deliver(app, up, false);
  host::CFRelease(up);
  host::send<void()>(app, host::sel("clearMenuButtonTimer"));
  if constexpr (kIOS9) {
    PluginState* state = &s;
    host::dispatch_after(host::dispatch_time(host::DISPATCH_TIME_NOW, kTouchCleanup_ns),
                         host::dispatch_get_main_queue(), [state] { state->touchActive = false; });
  }
}

}  // namespace tactora::TACTORA_NS
