// Darwin notifications: plain names posted system-wide. A post reaches every observer of that
// name in every process through the observer's run loop, so a post made inside a method is
// handled after that method returns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/plist.h"

namespace host {

class World;
class Process;
struct ImageInstance;
class DarwinCenter;

using CFNotificationCenterRef = DarwinCenter*;
// The platform's callback (center, observer, name, object, user info). A closure here, so that
// a loaded image can reach its own state; the observer pointer is passed through as given.
using CFNotificationCallback =
    std::function<void(CFNotificationCenterRef, void* observer, const std::string& name,
                       const void* object, const PDict* userInfo)>;

class DarwinCenter {
 public:
  explicit DarwinCenter(World& world) : world_(world) {}
  void addObserver(Process& process, const ImageInstance* owner, void* observer,
                   CFNotificationCallback cb, std::string name);
  void post(const std::string& name);

 private:
  struct Entry {
    Process* process;
    const ImageInstance* owner;
    void* observer;
    CFNotificationCallback cb;
    std::string name;
  };
  World& world_;
  std::vector<Entry> observers_;
};

CFNotificationCenterRef CFNotificationCenterGetDarwinNotifyCenter();
void CFNotificationCenterAddObserver(CFNotificationCenterRef center, void* observer,
                                     CFNotificationCallback callback, const char* name,
                                     const void* object, long suspensionBehavior);
void CFNotificationCenterPostNotification(CFNotificationCenterRef center, const char* name,
                                          const void* object, const PDict* userInfo,
                                          bool deliverImmediately);
uint32_t notify_post(const char* name);

}  // namespace host
