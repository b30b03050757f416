// One simulated device as the host sees it: a virtual clock shared by every process, the event
// queue that all run loops draw from, the processes, the trace and the device root.
// Events due at the same instant run in the order they were scheduled; nothing sleeps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/device_info.h"
#include "host/device_root.h"
#include "host/event_queue.h"
#include "host/image.h"
#include "host/timer_log.h"
#include "host/trace.h"

namespace host {

class Process;
class DarwinCenter;

// Power assertions held on the device, by identifier.
class PowerState {
 public:
  uint32_t create(std::string type) {
    held_[next_] = std::move(type);
    return next_++;
  }
  bool release(uint32_t id) { return held_.erase(id) != 0; }
  const std::map<uint32_t, std::string>& held() const { return held_; }

 private:
  uint32_t next_ = 1;
  std::map<uint32_t, std::string> held_;
};

class World {
 public:
  World(DeviceInfo info, std::filesystem::path rootFolder);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  int64_t now_ns() const { return now_ns_; }
  DeviceInfo& info() { return info_; }
  const DeviceRoot& root() const { return root_; }
  Trace& trace() { return trace_; }
  DarwinCenter& darwin() { return *darwin_; }
  PowerState& power() { return power_; }
  // The timers, performs and blocks scheduled on the run loops, kept apart from the trace.
  TimerLog& timers() { return timers_; }

  // Run-loop events. `owner` is the image whose code the event runs (null for platform/device).
  EventId schedule(Process& process, int64_t at_ns, const ImageInstance* owner,
                   std::function<void()> fn);
  void cancel(EventId id);
  bool pending(EventId id) const { return queue_.pending(id); }
  // Runs every event due at or before t_ns, in order, then leaves the clock at t_ns.
  void runUntil(int64_t t_ns);

  Process& addProcess(std::string name, std::string bundleId);
  Process* process(const std::string& name) const;
  const std::vector<std::unique_ptr<Process>>& processes() const { return processes_; }

  // Images the device can load, by the name that an image file in the device root carries.
  void registerImage(ImageDef def);
  const ImageDef* imageDef(const std::string& name) const;

  // A device record ("device.<what>") in the trace, at the current time.
  void record(const std::string& proc, const std::string& what, Json args = Json::object());
  // A record of a host operation invoked by the running image.
  void recordOp(const std::string& op, Json args);

 private:
  DeviceInfo info_;
  DeviceRoot root_;
  Trace trace_;
  std::unique_ptr<DarwinCenter> darwin_;
  PowerState power_;
  TimerLog timers_;
  int64_t now_ns_ = 0;
  EventQueue queue_;
  std::vector<std::unique_ptr<Process>> processes_;
  std::map<std::string, ImageDef> images_;
};

// Seconds (as the platform's NSTimeInterval) to whole nanoseconds of virtual time.
int64_t secondsToNs(double seconds);

}  // namespace host
