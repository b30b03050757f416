// What the platform classes of a process share between their files: the process's own state
// (pending delayed performs, its singletons), the sending of a one-object selector, and the timer
// log's entries for what they schedule. Inside the engine only; foundation.h is the public face.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/foundation.h"
#include "host/process.h"
#include "host/timer_log.h"

namespace host::foundation_detail {

// Pending performSelector:withObject:afterDelay: requests of one process.
struct PerformRequest {
  uint64_t event;
  Id target;
  Sel selector = nullptr;
  Id object;
  uint64_t record;  // its entry in the world's timer log
};

struct ProcessPlatform {
  std::vector<PerformRequest> performs;
  Id device = nullptr;
  Id screen = nullptr;
  Id fileManager = nullptr;
  Id application = nullptr;
};

ProcessPlatform& platformOf(Process& p);

// A selector performed with one object argument (a perform request, a timer) may name a method
// that takes none: the extra argument is ignored, as the platform's calling convention does.
void sendWithObject(Id target, Sel s, Id object);

// Entries of the world's timer log; record 0 is one the log did not keep.
uint64_t logScheduled(Process& p, TimerKind kind, std::string by, std::string target,
                      std::string selector, std::string site, int64_t due_ns);
uint64_t logScheduled(Process& p, TimerKind kind, Id target, Sel s, int64_t due_ns);
void logFired(World& w, uint64_t record);
void logCancelled(World& w, uint64_t record, const char* by);

// NSTimer (foundation_timers.cpp); UIDevice, UIScreen, NSFileManager and UIApplication
// (foundation_device.cpp).
void defineTimer(Process& p);
void defineDeviceClasses(Process& p);

}  // namespace host::foundation_detail
