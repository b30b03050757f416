// Held: the one way a plug-in keeps an object across calls. It owns one reference: `set` retains
// the new object and releases the one it replaces; `adopt` takes over a reference the caller
// already owns (an object it made with alloc, new or copy) without retaining it again. Reading
// it lends the object and changes no count.
#pragma once

#include <ios/objc.h>

namespace tactora::common {

class Held {
 public:
  Held() = default;
  // One owner per reference: a copy would release it twice.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  // No release at destruction: what a plug-in keeps lives as long as its process, as an image's
  // statics do on the phone, and is counted as alive at the end of a run.
  ~Held() = default;

  ios::id get() const { return object_; }
  operator ios::id() const { return object_; }  // NOLINT: lends the object, as the phone's id

  // Retains `object` (nil is allowed), then releases what was held.
  void set(ios::id object) {
    ios::objc_retain(object);
    replace(object);
  }
  // Takes over the caller's reference to `owned`, then releases what was held.
  void adopt(ios::id owned) { replace(owned); }
  // Releases what was held; holds nothing.
  void clear() { replace(nullptr); }

 private:
  void replace(ios::id object) {
    ios::id old = object_;
    object_ = object;
    ios::objc_release(old);
  }

  ios::id object_ = nullptr;
};

}  // namespace tactora::common
