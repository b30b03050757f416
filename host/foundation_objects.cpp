// NSObject with its delayed performs, NSHashTable, and the installing of every platform class
// into a process.
#include <algorithm>
#include <memory>

#include "host/foundation.h"
#include "host/foundation_shared.h"
#include "host/process.h"
#include "host/world.h"

namespace host {

namespace sels {
// Looked up once: a selector is the same for the life of the program.
Sel alloc() {
  static const Sel s = sel("alloc");
  return s;
}
Sel init() {
  static const Sel s = sel("init");
  return s;
}
Sel scheduledTimer() {
  static const Sel s = sel("scheduledTimerWithTimeInterval:target:selector:userInfo:repeats:");
  return s;
}
Sel invalidate() {
  static const Sel s = sel("invalidate");
  return s;
}
Sel performAfterDelay() {
  static const Sel s = sel("performSelector:withObject:afterDelay:");
  return s;
}
Sel cancelPrevious() {
  static const Sel s = sel("cancelPreviousPerformRequestsWithTarget:selector:object:");
  return s;
}
Sel respondsToSelector() {
  static const Sel s = sel("respondsToSelector:");
  return s;
}
Sel isKindOfClass() {
  static const Sel s = sel("isKindOfClass:");
  return s;
}
}  // namespace sels

namespace foundation_detail {

namespace {

// The image whose code a selector runs on a target: what the timer log names as its owner.
std::string ownerOf(Id target, Sel s) {
  const Method* m = target ? target->isa()->lookup(s) : nullptr;
  const ImageInstance* owner = m && m->imp ? m->imp->owner() : nullptr;
  return owner ? owner->name : std::string("device");
}

}  // namespace

void sendWithObject(Id target, Sel s, Id object) {
  const Method* m = target ? target->isa()->lookup(s) : nullptr;
  if (m && m->imp && m->imp->signature() == typeid(void()))
    send<void()>(target, s);
  else
    send<void(Id)>(target, s, object);
}

uint64_t logScheduled(Process& p, TimerKind kind, std::string by, std::string target,
                      std::string selector, std::string site, int64_t due_ns) {
  World& w = p.world();
  TimerRecord r;
  r.kind = kind;
  r.proc = p.name();
  r.by = std::move(by);
  r.target = std::move(target);
  r.selector = std::move(selector);
  r.site = std::move(site);
  r.scheduled_ns = w.now_ns();
  // The run loop never runs an event before now (World::schedule), so neither is one due then.
  r.delay_ns = std::max<int64_t>(0, due_ns - w.now_ns());
  r.scheduledAtRecord = w.trace().records().size();
  return w.timers().scheduled(std::move(r));
}

uint64_t logScheduled(Process& p, TimerKind kind, Id target, Sel s, int64_t due_ns) {
  // Describing the target is the dear part: done only for a log that keeps the record.
  if (!p.world().timers().keeping()) return 0;
  return logScheduled(p, kind, ownerOf(target, s), target ? compactText(target->describe()) : "",
                      selName(s), "", due_ns);
}

void logFired(World& w, uint64_t record) {
  if (record) w.timers().fired(record, w.now_ns(), w.trace().records().size());
}

void logCancelled(World& w, uint64_t record, const char* by) {
  if (record) w.timers().cancelled(record, w.now_ns(), w.trace().records().size(), by);
}

ProcessPlatform& platformOf(Process& p) {
  if (!p.platform) p.platform = std::make_shared<ProcessPlatform>();
  return *static_cast<ProcessPlatform*>(p.platform.get());
}

}  // namespace foundation_detail

namespace {

using foundation_detail::logCancelled;
using foundation_detail::logFired;
using foundation_detail::logScheduled;
using foundation_detail::PerformRequest;
using foundation_detail::platformOf;
using foundation_detail::ProcessPlatform;
using foundation_detail::sendWithObject;

void defineNSObject(Process& p) {
  Runtime& rt = p.runtime();
  Class* o = rt.defineClass("NSObject", nullptr);
  Class* meta = o->isa();
  // alloc and new give an object its caller owns; the other constructors autorelease theirs.
  defineMethod<Id()>(meta, "alloc",
                     [&rt](Id self, Sel) { return rt.createInstance(static_cast<Class*>(self)); });
  defineMethod<Id()>(meta, "new", [&rt](Id self, Sel) {
    return send<Id()>(rt.createInstance(static_cast<Class*>(self)), sels::init());
  });
  defineMethod<Class*()>(meta, "class", [](Id self, Sel) { return static_cast<Class*>(self); });
  defineMethod<Class*()>(o, "class", [](Id self, Sel) { return self->isa(); });
  defineMethod<Id()>(o, "init", [](Id self, Sel) { return self; });
  defineMethod<unsigned long()>(o, "retainCount", [](Id self, Sel) {
    // A literal or a class answers the largest count, as the phone's do.
    return self->immortal() ? ~0UL : static_cast<unsigned long>(self->retainCount());
  });
  defineMethod<Id()>(o, "autorelease", [&rt](Id self, Sel) { return rt.autorelease(self); });
  defineMethod<Id()>(o, "retain", [](Id self, Sel) {
    self->retain();
    return self;
  });
  defineMethod<void()>(o, "release", [](Id self, Sel) { self->release(); });
  // The root of every dealloc: what the object holds is released and its memory freed.
  defineMethod<void()>(o, "dealloc", [&rt](Id self, Sel) { rt.deallocate(self); });
  defineMethod<bool(Sel)>(o, "respondsToSelector:", [](Id self, Sel, Sel s) {
    return self->isa()->lookup(s) != nullptr;
  });
  defineMethod<bool(Class*)>(o, "isKindOfClass:", [](Id self, Sel, Class* cls) {
    return cls && self->isa()->isSubclassOf(cls);
  });
  defineMethod<void(Sel, Id, double)>(
      o,
      "performSelector:withObject:afterDelay:", [&p](Id self, Sel, Sel s, Id object, double delay) {
        ProcessPlatform& pp = platformOf(p);
        auto fire = std::make_shared<uint64_t>(0);
        const int64_t due = p.world().now_ns() + secondsToNs(delay);
        const uint64_t record = logScheduled(p, TimerKind::Perform, self, s, due);
        // The request keeps its target and object until it has run or is cancelled.
        self->retain();
        if (object) object->retain();
        *fire = p.world().schedule(p, due, nullptr, [&p, self, s, object, fire, record] {
          auto& list = platformOf(p).performs;
          list.erase(std::remove_if(list.begin(), list.end(),
                                    [&](const PerformRequest& r) { return r.event == *fire; }),
                     list.end());
          logFired(p.world(), record);
          sendWithObject(self, s, object);
          self->release();
          if (object) object->release();
        });
        pp.performs.push_back(PerformRequest{*fire, self, s, object, record});
      });
  defineMethod<void(Id, Sel, Id)>(
      meta, "cancelPreviousPerformRequestsWithTarget:selector:object:",
      [&p](Id, Sel, Id target, Sel s, Id object) {
        auto& list = platformOf(p).performs;
        std::vector<PerformRequest> cancelled;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const PerformRequest& r) {
                                    const bool match =
                                        r.target == target && r.selector == s && r.object == object;
                                    if (match) cancelled.push_back(r);
                                    return match;
                                  }),
                   list.end());
        for (const auto& r : cancelled) {
          p.world().cancel(r.event);
          logCancelled(p.world(), r.record, "cancelPreviousPerformRequests");
          // What the request kept goes after the list no longer names it: a dealloc may
          // cancel requests of its own.
          r.target->release();
          if (r.object) r.object->release();
        }
      });
}

void defineCollections(Runtime& rt) {
  Class* ns = rt.getClass("NSObject");
  Class* ht = rt.defineClass("NSHashTable", ns);
  ht->setFactory([](Class* c) { return std::make_unique<HashTableObject>(c); });
  defineMethod<Id()>(ht, "allObjects", [](Id self, Sel) {
    return makeArray(static_cast<HashTableObject*>(self)->items);
  });
  // A table made with alloc/init holds its objects strongly: it retains what it adds.
  defineMethod<void(Id)>(ht, "addObject:", [](Id self, Sel, Id o) {
    auto& v = static_cast<HashTableObject*>(self)->items;
    if (o && std::find(v.begin(), v.end(), o) == v.end()) {
      o->retain();
      v.push_back(o);
    }
  });
  defineMethod<void(Id)>(ht, "removeObject:", [](Id self, Sel, Id o) {
    auto& v = static_cast<HashTableObject*>(self)->items;
    auto it = std::find(v.begin(), v.end(), o);
    if (it == v.end()) return;
    v.erase(it);
    o->release();
  });
}

}  // namespace

Id makeArray(std::vector<Id> items) {
  Runtime& rt = currentProcess().runtime();
  auto* a = static_cast<ArrayObject*>(rt.createInstance(rt.getClass("NSArray")));
  for (Id item : items)
    if (item) item->retain();
  a->items = std::move(items);
  return rt.autorelease(a);
}

void HashTableObject::releaseHeld() {
  std::vector<Id> held;
  held.swap(items);
  for (Id o : held) o->release();
}

void installPlatformClasses(Process& p) {
  defineNSObject(p);
  defineCollections(p.runtime());
  installValueClasses(p);
  foundation_detail::defineTimer(p);
  foundation_detail::defineDeviceClasses(p);
}

}  // namespace host
