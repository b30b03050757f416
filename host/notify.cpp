/*
 * Delivers Darwin notifications through a single observer list that the world shares across all
 * processes. Adding an observer stores its process, its owning image, its callback and the name it
 * watches. A post schedules one callback for each matching entry on that entry's process at the
 * world's current time, under the owner image. The C-style entry points first record the call in
 * the trace, then drop it when required arguments are null, and otherwise forward to the center.
 */
#include "host/notify.h"

#include "host/context.h"
#include "host/process.h"
#include "host/trace_hook.h"
#include "host/world.h"

namespace host {

void DarwinCenter::addObserver(Process& process, const ImageInstance* owner, void* observer,
                               CFNotificationCallback cb, std::string name) {
  // Entries are only ever appended: an observer added twice for the same name is called twice for
  // each post.
  observers_.push_back(Entry{&process, owner, observer, std::move(cb), std::move(name)});
}

void DarwinCenter::post(const std::string& name) {
  // Each observer is told through its own run loop, after the code that posted returns.
  for (const Entry& e : observers_) {
    if (e.name != name) continue;
    CFNotificationCallback cb = e.cb;
    void* observer = e.observer;
    DarwinCenter* self = this;
    // Everything is captured by value, so the scheduled call does not depend on the entry or on
    // the caller's name string once post returns.
    world_.schedule(*e.process, world_.now_ns(), e.owner,
                    [cb, observer, self, name] { cb(self, observer, name, nullptr, nullptr); });
  }
}

CFNotificationCenterRef CFNotificationCenterGetDarwinNotifyCenter() {
  // The center belongs to the world, so every process gets the same one.
  return &currentProcess().world().darwin();
}

void CFNotificationCenterAddObserver(CFNotificationCenterRef center, void* observer,
                                     CFNotificationCallback callback, const char* name,
                                     const void* /*object*/, long suspensionBehavior) {
  Process& p = currentProcess();
  p.world().recordOp("CFNotificationCenterAddObserver",
                     Json{{"name", name ? name : ""}, {"suspensionBehavior", suspensionBehavior}});
  // A call with a null center, name or callback is recorded but adds nothing.
  if (!center || !name || !callback) return;
  center->addObserver(p, currentContext().image, observer, std::move(callback), name);
}

void CFNotificationCenterPostNotification(CFNotificationCenterRef center, const char* name,
                                          const void* /*object*/, const PDict* /*userInfo*/,
                                          bool deliverImmediately) {
  currentProcess().world().recordOp(
      "CFNotificationCenterPostNotification",
      Json{{"name", name ? name : ""}, {"deliverImmediately", deliverImmediately}});
  // deliverImmediately is only recorded: delivery always goes through post's scheduling.
  if (center && name) center->post(name);
}

// Always answers 0, including for a null name, which is recorded and then ignored.
uint32_t notify_post(const char* name) {
  World& w = currentProcess().world();
  recordOp(w, "notify_post", {{"name", name ? name : ""}});
  if (name) w.darwin().post(name);
  return 0;
}

}  // namespace host
