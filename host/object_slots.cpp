#include "host/object_slots.h"

#include <memory>
#include <new>
#include <stdexcept>

#include "host/object.h"

namespace host {

namespace {

// One per thread, as each thread runs its own simulated phones.
constinit thread_local ObjectSlots* makingIn = nullptr;

constexpr size_t kSlotsPerChunk = 64;
constexpr size_t kStep = 16;

}  // namespace

ObjectSlots::Making::Making(ObjectSlots& slots) : saved_(makingIn) { makingIn = &slots; }

ObjectSlots::Making::~Making() { makingIn = saved_; }

void* ObjectSlots::allocate(size_t bytes) {
  ObjectSlots* slots = makingIn;
  // An object made outside its runtime would have no process to catch a message after its free.
  if (!slots) throw std::logic_error("an object is made only by its runtime (createInstance)");
  // Taken by this object alone: whatever its constructor makes is made on its own terms.
  makingIn = nullptr;
  return slots->take(bytes);
}

void ObjectSlots::deallocate(void* memory) noexcept {
  // Memory that never held a finished object (its constructor threw) or an object going with its
  // process: empty, so taken again first.
  Header* h = static_cast<Header*>(memory) - 1;
  h->owner->classes_[h->sizeClass].freed.push_front(Freed{h, 0});
}

void ObjectSlots::retire(ios::objc_object* tombstone) {
  // Every object class derives from objc_object alone, so an object starts where its slot does.
  Header* h = reinterpret_cast<Header*>(tombstone) - 1;
  ObjectSlots& slots = *h->owner;
  slots.classes_[h->sizeClass].freed.push_back(Freed{h, ++slots.frees_});
}

bool ObjectSlots::takeable(const Freed& f) const {
  return f.freeNumber == 0 || frees_ - f.freeNumber >= quarantine_;
}

void* ObjectSlots::take(size_t bytes) {
  const uint32_t sizeClass = static_cast<uint32_t>((bytes + kStep - 1) / kStep);
  if (sizeClass >= classes_.size()) classes_.resize(sizeClass + 1);
  SizeClass& c = classes_[sizeClass];
  if (!c.freed.empty() && takeable(c.freed.front())) {
    const Freed f = c.freed.front();
    c.freed.pop_front();
    if (f.freeNumber != 0) std::destroy_at(reinterpret_cast<ios::objc_object*>(f.slot + 1));
    return f.slot + 1;
  }
  return carve(c, sizeClass);
}

void* ObjectSlots::carve(SizeClass& c, uint32_t sizeClass) {
  const size_t stride = sizeof(Header) + size_t{sizeClass} * kStep;
  if (c.left == 0) {
    // Left uninitialised: a chunk's pages are touched only as its slots are carved.
    c.chunks.push_back(std::make_unique_for_overwrite<std::byte[]>(stride * kSlotsPerChunk));
    c.next = c.chunks.back().get();
    c.left = kSlotsPerChunk;
  }
  auto* h = new (c.next) Header{this, sizeClass};
  c.next += stride;
  --c.left;
  ++carved_;
  return h + 1;
}

ObjectSlots::~ObjectSlots() {
  // The process's live objects are gone by now; what is left in the slots is tombstones.
  for (SizeClass& c : classes_)
    for (const Freed& f : c.freed)
      if (f.freeNumber != 0) std::destroy_at(reinterpret_cast<ios::objc_object*>(f.slot + 1));
}

}  // namespace host
