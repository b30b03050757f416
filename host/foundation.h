// The platform classes every simulated process has (NSObject, NSArray, NSHashTable, NSTimer,
// NSFileManager, UIDevice, UIScreen, UIApplication) and the main-queue and file operations of
// Foundation, UIKit and libdispatch that the plug-ins call.
#pragma once

#include <cstdint>

#include <ios/coregraphics.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/device_root.h"
#include "host/message.h"
#include "host/plist.h"
#include "host/values.h"

namespace host {

class Process;

void installPlatformClasses(Process& process);
// The object +[UIApplication sharedApplication] answers in a process (SpringBoard's, say).
void setSharedApplication(Process& process, Id app);

using CGRect = ios::CGRect;
}  // namespace host
namespace ios {
// How a rectangle passed to a traced method shows in the trace.
inline host::Json toTraceJson(const CGRect& r) {
  return host::Json{
      {"x", r.origin.x}, {"y", r.origin.y}, {"width", r.size.width}, {"height", r.size.height}};
}
}  // namespace ios
namespace host {

// NSHashTable as a device object.
class HashTableObject : public Object {
 public:
  using Object::Object;
  std::vector<Id> items;  // insertion order, each object once
  void releaseHeld() override;
};
Id makeArray(std::vector<Id> items);
// Runs a block object (ios::Block_createWithFunction) as its caller would; false, running
// nothing, for nil or an object that is no block.
bool callBlock(Id block);

// A run-loop timer: one-shot, or repeating until invalidated.
class TimerObject : public Object {
 public:
  using Object::Object;
  uint64_t event = 0;  // its next firing
  bool valid = false;
  bool repeats = false;
  double interval_s = 0;
  Id target = nullptr;
  Sel selector = nullptr;
  Id userInfo = nullptr;
  uint64_t record = 0;  // its entry in the world's timer log
  // Lets go of the target and user info: at invalidation, at a one-shot timer's firing or at
  // dealloc, whichever is first.
  void releaseTarget();
  void releaseHeld() override;
};

// libdispatch on the main queue.
using dispatch_time_t = uint64_t;
using dispatch_block_t = std::function<void()>;
struct DispatchQueue {};
inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
DispatchQueue* dispatch_get_main_queue();
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta_ns);
// The block is logged under the function that scheduled it and where, filled in by the compiler
// (the builtins both g++ and clang have; clang's std::source_location needs a newer libstdc++).
void dispatch_after(dispatch_time_t when, DispatchQueue* queue, dispatch_block_t block,
                    const char* fromFunction = __builtin_FUNCTION(),
                    const char* fromFile = __builtin_FILE(), int fromLine = __builtin_LINE());

// +[NSDictionary dictionaryWithContentsOfFile:]: the root dictionary, or nothing when the file is
// absent, unreadable, malformed or not a dictionary.
std::optional<PDict> dictionaryWithContentsOfFile(const std::string& path);
// The same read, for the device's own code outside any process.
// The parse shared with every other reader of the same unchanged bytes.
std::shared_ptr<const PDict> sharedDictionaryAtPath(const DeviceRoot& root,
                                                    const std::string& path);
std::optional<PDict> dictionaryAtPath(const DeviceRoot& root, const std::string& path);
// -[NSDictionary writeToFile:atomically:]: XML form; `atomically` replaces the file in one step.
bool writeToFile(const PDict& dict, const std::string& path, bool atomically);

// Selectors of the platform classes, for the plug-ins' convenience.
namespace sels {
Sel alloc();
Sel init();
Sel scheduledTimer();  // scheduledTimerWithTimeInterval:target:selector:userInfo:repeats:
Sel invalidate();
Sel performAfterDelay();  // performSelector:withObject:afterDelay:
Sel cancelPrevious();     // cancelPreviousPerformRequestsWithTarget:selector:object:
Sel respondsToSelector();
Sel isKindOfClass();
}  // namespace sels

}  // namespace host
