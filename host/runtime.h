// The object runtime of one simulated process: its classes by name, the objects it owns, and the
// operations the plug-ins use to find classes, replace and add methods.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "host/object.h"
#include "host/object_slots.h"

namespace host {

class Process;

class Runtime {
 public:
  explicit Runtime(Process& process);
  ~Runtime();

  Process& process() const { return process_; }

  // Defines a class (and its metaclass). Throws if the name is taken.
  Class* defineClass(const std::string& name, Class* superclass);
  // A class made in two steps, as a plug-in makes its own: allocated (not yet found by name, so
  // its methods can be added first), then registered. Allocation answers null when the name is
  // taken or already allocated; registering anything but an allocated class does nothing.
  Class* allocateClass(const std::string& name, Class* superclass);
  void registerClass(Class* cls);
  Class* getClass(std::string_view name) const;  // null when absent

  // A new instance of `cls`, with its instance variables at their defaults, as alloc makes it:
  // owned by the caller (a count of one), who releases it.
  Id createInstance(Class* cls);

  // Reference counting with the phone's faults caught: a retain, release or autorelease of a
  // deallocated object crashes the process (host::ProcessCrashed). A release to zero sends
  // dealloc; NSObject's dealloc calls deallocate().
  void retain(Object* obj);
  void release(Object* obj);
  // Puts the object in the innermost autorelease pool, to be released when the pool drains.
  // With no pool in place it is never released (it leaks, as on the phone).
  Id autorelease(Object* obj);
  // The end of every object: it releases what it holds, and its memory becomes a tombstone that
  // names its class and who freed it, so that a message to it is caught and named. The tombstone
  // stays until a new object takes its memory: never within the next kTombstonesKept frees, and
  // after that only an object of the same size, the memory freed longest ago first.
  void deallocate(Object* obj);
  // An object for the life of the process (a string literal's): retain and release leave it be.
  void makeImmortal(Object* obj);
  // The platform's own object (a singleton), though made while a plug-in's call ran.
  void disown(Object* obj);

  // Autorelease pools, innermost last (see withAutoreleasePool).
  void pushPool();
  void popPool();   // releases what the pool holds, and what that release autoreleases
  void dropPool();  // forgets the pool without releasing: the process is crashing
  size_t poolDepth() const { return poolMarks_.size(); }

  // The objects alive now, in no particular order.
  const std::vector<Object*>& liveObjects() const { return live_; }
  static constexpr size_t kTombstonesKept = 4096;
  const ObjectSlots& objectMemory() const { return slots_; }

  // An implementation as a plug-in's slot holds it, and back (null when never handed out).
  ios::IMP handOut(const Imp& imp);
  Imp handedOut(ios::IMP handle) const;

  // The process's one object for a constant (a string literal's address), made on first use;
  // constants live as long as the process.
  template <class Make>
  Id constant(const void* key, Make&& make) {
    if (const Id* found = constants_.find(key)) return *found;
    Id made = make();
    if (made) makeImmortal(made);
    constants_.insert(key, made);
    return made;
  }

  // Bumped at every change of any method table; class caches compare against it.
  uint64_t generation() const { return generation_; }
  void bumpGeneration() { ++generation_; }

 private:
  Process& process_;
  // Looked up by a name's view, without making a string of it (objc_getClass at every message
  // that names a class).
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  using ClassesByName =
      std::unordered_map<std::string, std::unique_ptr<Class>, NameHash, std::equal_to<>>;
  ClassesByName classes_;
  ClassesByName allocated_;  // not registered yet
  // The classes found lately, by where their name's text lay: a name is mostly a literal, asked
  // for again and again from the same place. A hit is still checked against the class's name, so
  // that text reused for another name is looked up afresh. Classes are never taken away.
  struct FoundClass {
    const char* text = nullptr;
    size_t size = 0;
    Class* cls = nullptr;
  };
  mutable std::array<FoundClass, 64> found_{};
  std::vector<std::unique_ptr<Class>> metaclasses_;
  void track(Object* obj);
  void untrack(Object* obj);

  // Its objects' memory; every object is destroyed (~Runtime) before it goes.
  ObjectSlots slots_{kTombstonesKept};
  std::vector<Object*> live_;
  // The pools as one stack of autoreleased objects, each pool the part above its mark, so that a
  // run-loop turn's pool allocates nothing.
  std::vector<Object*> pooled_;
  std::vector<size_t> poolMarks_;
  uint64_t generation_ = 1;
  std::unordered_map<ios::IMP, Imp> handedOut_;
  // The constants by their literal's address: the plug-in looks a settings key up this way at
  // every touch.
  FlatTable<const void*, Id, nullptr> constants_;
};

// The contract's runtime functions serve the engine too (they act on the running process).
using ios::class_getInstanceVariable;
using ios::class_getName;
using ios::objc_allocateClassPair;
using ios::objc_registerClassPair;
using ios::object_getClass;

// Runs `fn` as a turn of the run loop: inside a pool of its own, drained when `fn` returns and
// forgotten when it throws (a crashed process releases nothing). Plain try and catch rather than
// a guard object, which would ask for the count of exceptions in flight twice per turn.
template <class F>
auto withAutoreleasePool(Runtime& rt, F&& fn) -> decltype(fn()) {
  rt.pushPool();
  try {
    if constexpr (std::is_void_v<decltype(fn())>) {
      fn();
      rt.popPool();
    } else {
      decltype(auto) result = fn();
      rt.popPool();
      return result;
    }
  } catch (...) {
    rt.dropPool();
    throw;
  }
}

// The engine's forms of the platform's runtime functions, acting on the running process (see
// context.h): they take the engine's implementations rather than plain functions.
Class* objc_getClass(std::string_view name);
bool class_addMethod(Class* cls, Sel sel, Imp imp, const char* types);
// Replaces the method, stores the implementation it replaced in *slot (empty when there was none).
// A replacement whose signature differs from the method's throws SignatureMismatch.
void MSHookMessageEx(Class* cls, Sel sel, Imp replacement, Imp* slot);
// A plug-in's own class: allocated under a free name (null when it is taken), given its methods
// with class_addMethod, then registered so that objc_getClass finds it. Instances inherit the
// superclass's instance variables; `extraBytes` is accepted for the platform's signature only.

}  // namespace host
