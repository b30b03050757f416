#include "springboard/buttons/lock_button.h"

#include <ios/corefoundation.h>
#include <ios/dlfcn.h>
#include <ios/graphics_services.h>
#include <ios/image.h>

#include <cstring>

#include "springboard/gestures/gesture_state.h"
#include "springboard/host_classes.h"
#include "springboard/later.h"
#include "springboard/variant_rules.h"

namespace tactora::TACTORA_NS {

namespace {
constexpr int32_t kLockButtonDown = 1010;
constexpr int32_t kLockButtonUp = 1011;
constexpr size_t kTypeOffset = 0;
constexpr size_t kTimestampOffset = 48;
constexpr int64_t kTouchCleanup_ns = 2000000000;

// GraphicsServices' event functions, found by name once per process (the framework is private).
struct EventFunctions {
  bool lookedUp = false;
  ios::GSCurrentEventTimestampFn* timestamp = nullptr;
  ios::GSEventCreateWithEventRecordFn* create = nullptr;
};

const EventFunctions& eventFunctions() {
  EventFunctions& f = ios::imageStatic<EventFunctions>();
  if (!f.lookedUp) {
    f.timestamp =
        ios::symbolAs<ios::GSCurrentEventTimestampFn>(ios::RTLD_DEFAULT, "GSCurrentEventTimestamp");
    f.create = ios::symbolAs<ios::GSEventCreateWithEventRecordFn>(ios::RTLD_DEFAULT,
                                                                  "GSEventCreateWithEventRecord");
    f.lookedUp = true;
  }
  return f;
}

void setRecord(uint8_t (&record)[ios::kGSEventRecordSize], int32_t type) {
  const uint64_t timestamp = eventFunctions().timestamp();
  std::memcpy(record + kTypeOffset, &type, sizeof type);  // little-endian, as on the phone
  std::memcpy(record + kTimestampOffset, &timestamp, sizeof timestamp);
}

// The clean-up a while after an emulated press: the touch in progress ends.
void endTouch(id) { gestureState().cancelTouch(); }
}  // namespace

// One press: a down and an up event, each made from its record for one call and released after
// it, as the home button's are. Which of SpringBoard's handlers gets them depends on the variant.
void pressLockButton() {
  const EventFunctions& gs = eventFunctions();
  // Without the event functions there is no press to make.
  if (!gs.timestamp || !gs.create) return;
  uint8_t record[ios::kGSEventRecordSize] = {};
  setRecord(record, kLockButtonDown);
  id app = ios::msgSend<id()>(hostClass(&HostClasses::uiApplication, "UIApplication"),
                              "sharedApplication"_sel);
  id down = gs.create(record);
  deliverLockButtonEvent(app, down, true);
  ios::CFRelease(down);
  setRecord(record, kLockButtonUp);
  id up = gs.create(record);
  deliverLockButtonEvent(app, up, false);
  ios::CFRelease(up);
  ios::msgSend<void()>(app, "clearMenuButtonTimer"_sel);
  if (lockPressClearsTouchLater()) {
    // The touch in progress ends a while later, whatever became of its lift. Each press has its
    // own clean-up: nothing cancels an earlier one, so a second press soon after the first does
    // not put the first one's off.
    runLater(kTouchCleanup_ns, &endTouch, nil);
  }
}

}  // namespace tactora::TACTORA_NS
