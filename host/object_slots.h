// The memory of one process's objects: fixed slots by size, carved from chunks the process keeps.
// A freed object's slot holds its tombstone (its class, marked freed) until a new object of the
// same size takes it, so that a message to the freed object is caught for that long and a message
// to a slot taken again reaches the new object, as on the phone. Slots are taken oldest freed
// first, and never while they are among the latest `quarantine` frees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace ios {
struct objc_object;
}

namespace host {

class ObjectSlots {
 public:
  explicit ObjectSlots(uint64_t quarantine) : quarantine_(quarantine) {}
  ~ObjectSlots();
  ObjectSlots(const ObjectSlots&) = delete;
  ObjectSlots& operator=(const ObjectSlots&) = delete;

  // While one is in place, the next object allocated on this thread takes a slot of `slots`.
  // Objects are allocated nowhere else: objc_object::operator new refuses outside one.
  class Making {
   public:
    explicit Making(ObjectSlots& slots);
    ~Making();
    Making(const Making&) = delete;
    Making& operator=(const Making&) = delete;

   private:
    ObjectSlots* saved_;
  };

  // objc_object's allocation functions.
  static void* allocate(size_t bytes);
  static void deallocate(void* memory) noexcept;

  // The object at `tombstone` has been freed and a tombstone built in its memory: the slot keeps
  // it until it is taken again.
  static void retire(ios::objc_object* tombstone);

  // Slots carved so far (alive, tombstones and empty): the process's object memory, in slots.
  size_t slotsCarved() const { return carved_; }

 private:
  struct alignas(16) Header {
    ObjectSlots* owner;
    uint32_t sizeClass;
  };
  struct Freed {
    Header* slot;
    uint64_t freeNumber;  // 0: empty memory, never an object's tombstone
  };
  struct SizeClass {
    SizeClass() = default;
    SizeClass(SizeClass&&) = default;  // moved, never copied, as classes_ grows
    SizeClass(const SizeClass&) = delete;
    std::vector<std::unique_ptr<std::byte[]>> chunks;
    std::byte* next = nullptr;
    size_t left = 0;          // slots still uncarved in the last chunk
    std::deque<Freed> freed;  // oldest first
  };

  void* take(size_t bytes);
  void* carve(SizeClass& c, uint32_t sizeClass);
  bool takeable(const Freed& f) const;

  const uint64_t quarantine_;
  uint64_t frees_ = 0;
  size_t carved_ = 0;
  std::vector<SizeClass> classes_;  // by size in 16-byte steps
};

}  // namespace host
