// The process's objects: counting, autorelease pools, deallocation into tombstones.
#include <new>

#include "host/context.h"
#include "host/crash.h"
#include "host/message.h"
#include "host/runtime.h"

namespace host {

namespace {

Sel deallocSel() {
  static Sel s = sel_registerName("dealloc");
  return s;
}

Sel named(const char* name) { return sel_registerName(name); }

}  // namespace

void Runtime::track(Object* obj) {
  obj->madeBy_ = actingImage();
  obj->liveIndex_ = static_cast<uint32_t>(live_.size());
  live_.push_back(obj);
}

void Runtime::untrack(Object* obj) {
  const uint32_t i = obj->liveIndex_;
  if (i >= live_.size() || live_[i] != obj) return;
  live_[i] = live_.back();
  live_[i]->liveIndex_ = i;
  live_.pop_back();
  obj->liveIndex_ = UINT32_MAX;
}

void Runtime::retain(Object* obj) {
  if (obj->deallocated_) crashOnDeallocated(obj, named("retain"));
  if (obj->immortal_) return;
  ++obj->retainCount_;
}

void Runtime::release(Object* obj) {
  if (obj->deallocated_) crashOnDeallocated(obj, named("release"));
  if (obj->immortal_) return;
  if (--obj->retainCount_ > 0) return;
  // dealloc runs as the platform's code: it is told whose release let the object go.
  ContextScope freer(&process_, actingImage());
  send<void()>(obj, deallocSel());
}

Id Runtime::autorelease(Object* obj) {
  if (obj->deallocated_) crashOnDeallocated(obj, named("autorelease"));
  if (obj->immortal_ || poolMarks_.empty()) return obj;
  pooled_.push_back(obj);
  return obj;
}

void Runtime::deallocate(Object* obj) {
  if (obj->deallocated_ || obj->immortal_) return;
  obj->releaseHeld();
  Class* cls = obj->isa_;
  const ImageInstance* by = actingImage();
  untrack(obj);
  // The object's memory stays, as a bare object of its class marked freed: the tombstone.
  obj->~objc_object();
  auto* tomb = new (static_cast<void*>(obj)) Object(cls);
  tomb->deallocated_ = true;
  tomb->retainCount_ = 0;
  tomb->madeBy_ = by;
  ObjectSlots::retire(tomb);
}

void Runtime::makeImmortal(Object* obj) {
  obj->immortal_ = true;
  obj->madeBy_ = nullptr;
}

void Runtime::disown(Object* obj) {
  if (!obj->deallocated_) obj->madeBy_ = nullptr;
}

void Runtime::pushPool() { poolMarks_.push_back(pooled_.size()); }

void Runtime::popPool() {
  if (poolMarks_.empty()) return;
  // Releasing may autorelease more (a dealloc's own work): those drain with this pool, after the
  // ones before them. By index, since the stack grows meanwhile.
  for (size_t i = poolMarks_.back(); i < pooled_.size(); ++i) release(pooled_[i]);
  pooled_.resize(poolMarks_.back());
  poolMarks_.pop_back();
}

void Runtime::dropPool() {
  if (poolMarks_.empty()) return;
  pooled_.resize(poolMarks_.back());
  poolMarks_.pop_back();
}

Runtime::~Runtime() {
  // The process is going: everything goes at once, with no messages sent.
  for (Object* obj : live_) delete obj;
}

}  // namespace host
