// Which simulated process runs right now, and which loaded image's code (if any). The host sets it
// whenever it hands control to a process or to an image, so that plug-in code can call the
// platform's free functions (objc_getClass, notify_post, ...) as it would on a phone.
#pragma once

#include <ios/image.h>

#include <cstdint>

#include "host/image.h"

namespace host {

class Process;

struct ExecContext {
  Process* process = nullptr;
  const ImageInstance* image = nullptr;  // null while platform or device code runs
};

namespace detail {
// One per thread: each thread runs its own simulated phones.
extern constinit thread_local ExecContext runningContext;
}  // namespace detail

// Inline: every message send reads and switches it.
inline ExecContext& currentContext() { return detail::runningContext; }
// The image whose code sent the message whose method runs now; null for the device's own code.
const ImageInstance* sendingImage();
// The image on whose behalf code runs now: the running image, else the image that sent the
// message whose platform method runs now (a release the platform carries out for a plug-in).
const ImageInstance* actingImage();
// The running process; throws std::logic_error when none runs.
Process& currentProcess();

class ContextScope {
 public:
  ContextScope(Process* process, const ImageInstance* image)
      : saved_(currentContext()), savedImage_(ios::detail::runningImage) {
    currentContext() = ExecContext{process, image};
    ios::detail::runningImage = image ? image->serial : 0;
  }
  ~ContextScope() {
    currentContext() = saved_;
    ios::detail::runningImage = savedImage_;
  }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  ExecContext saved_;
  uint64_t savedImage_;
};

}  // namespace host
