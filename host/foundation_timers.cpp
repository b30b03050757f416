// NSTimer and the blocks of the main dispatch queue: what a process's run loop runs later.
#include <algorithm>
#include <memory>

#include "host/crash.h"
#include "host/foundation.h"
#include "host/foundation_shared.h"
#include "host/process.h"
#include "host/world.h"

namespace host {

namespace {

using foundation_detail::logCancelled;
using foundation_detail::logFired;
using foundation_detail::logScheduled;
using foundation_detail::sendWithObject;

// "^function" for a block scheduled from `function`, and "file.cpp:LINE" for where.
std::string blockLabel(const char* function) {
  std::string f = function ? function : "";
  return "^" + (f.empty() ? std::string("block") : f);
}

std::string blockSite(const char* fromFile, int line) {
  std::string file = fromFile ? fromFile : "";
  // The file's own name only: the folder it was built in must not show in a run's records.
  if (auto slash = file.find_last_of("/\\"); slash != std::string::npos) file.erase(0, slash + 1);
  return file + ":" + std::to_string(line);
}

// The shortest interval the phone gives a timer: asked for zero or less, it takes 0.1 ms, so a
// repeating timer never fires over and over at one instant.
constexpr int64_t kShortestRepeat_ns = 100'000;

// The run loop fires the timer at `due`. A one-shot timer is invalidated first and then let go;
// a repeating one stays valid and held, and unless its own firing invalidated it, is due again an
// interval later, each firing logged as a timer of its own.
void scheduleFiring(Process& p, TimerObject* timer, int64_t due) {
  timer->event = p.world().schedule(p, due, nullptr, [&p, timer, due] {
    // Only an over-release can have freed a timer its run loop still holds.
    if (timer->deallocated()) crashOnDeallocated(timer, sel("fire"));
    if (!timer->repeats) {
      timer->valid = false;
      logFired(p.world(), timer->record);
      sendWithObject(timer->target, timer->selector, timer);
      timer->releaseTarget();
      timer->release();
      return;
    }
    logFired(p.world(), timer->record);
    // Held across its own firing, so that invalidating it there frees nothing under this call.
    timer->retain();
    sendWithObject(timer->target, timer->selector, timer);
    if (timer->valid) {
      const int64_t next =
          due + std::max<int64_t>(kShortestRepeat_ns, secondsToNs(timer->interval_s));
      timer->record = logScheduled(p, TimerKind::Timer, timer->target, timer->selector, next);
      scheduleFiring(p, timer, next);
    }
    timer->release();
  });
}

}  // namespace

void foundation_detail::defineTimer(Process& p) {
  Runtime& rt = p.runtime();
  Class* t = rt.defineClass("NSTimer", rt.getClass("NSObject"));
  t->setFactory([](Class* c) { return std::make_unique<TimerObject>(c); });
  defineMethod<Id(double, Id, Sel, Id, bool)>(
      t->isa(), "scheduledTimerWithTimeInterval:target:selector:userInfo:repeats:",
      [&p, t](Id, Sel, double interval, Id target, Sel s, Id userInfo, bool repeats) {
        auto* timer = static_cast<TimerObject*>(p.runtime().createInstance(t));
        timer->interval_s = interval;
        timer->repeats = repeats;
        // A valid timer keeps its target and user info; the run loop keeps the timer.
        if (target) target->retain();
        if (userInfo) userInfo->retain();
        timer->target = target;
        timer->selector = s;
        timer->userInfo = userInfo;
        timer->valid = true;
        timer->retain();
        const int64_t due = p.world().now_ns() +
                            (repeats ? std::max<int64_t>(kShortestRepeat_ns, secondsToNs(interval))
                                     : secondsToNs(interval));
        timer->record = logScheduled(p, TimerKind::Timer, target, s, due);
        scheduleFiring(p, timer, due);
        return p.runtime().autorelease(timer);
      });
  defineMethod<void()>(t, "invalidate", [&p](Id self, Sel) {
    auto* timer = static_cast<TimerObject*>(self);
    if (!timer->valid) return;
    timer->valid = false;
    p.world().cancel(timer->event);
    logCancelled(p.world(), timer->record, "invalidate");
    // The run loop lets go of the timer, and the timer of its target, as the phone's do.
    timer->releaseTarget();
    timer->release();
  });
  defineMethod<bool()>(t, "isValid",
                       [](Id self, Sel) { return static_cast<TimerObject*>(self)->valid; });
}

void TimerObject::releaseTarget() {
  Id t = target, u = userInfo;
  target = nullptr;
  userInfo = nullptr;
  if (t) t->release();
  if (u) u->release();
}

void TimerObject::releaseHeld() { releaseTarget(); }

DispatchQueue* dispatch_get_main_queue() {
  static DispatchQueue main;
  return &main;
}

dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta_ns) {
  const int64_t base =
      when == DISPATCH_TIME_NOW ? currentProcess().world().now_ns() : int64_t(when);
  return dispatch_time_t(std::max<int64_t>(0, base + delta_ns));
}

void dispatch_after(dispatch_time_t when, DispatchQueue* /*queue*/, dispatch_block_t block,
                    const char* fromFunction, const char* fromFile, int fromLine) {
  Process& p = currentProcess();
  const ImageInstance* image = currentContext().image;
  const uint64_t record =
      !p.world().timers().keeping()
          ? 0
          : logScheduled(p, TimerKind::Block, image ? image->name : "device", "",
                         blockLabel(fromFunction), blockSite(fromFile, fromLine), int64_t(when));
  p.world().schedule(p, int64_t(when), image, [&p, record, block = std::move(block)] {
    logFired(p.world(), record);
    block();
  });
}

}  // namespace host
