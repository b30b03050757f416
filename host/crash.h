// A simulated process crashing as it would on the phone: a message to a deallocated object, an
// over-release or a broken invariant stops the process that did it. The trace gets a
// `device.crashed` record and the exception ends the run.
#pragma once

#include <stdexcept>
#include <string>

#include "host/object.h"

namespace host {

class Process;

// Thrown through the simulated process when it crashes. A logic_error, so that code that tells
// a fault of the device from bad input keeps doing so.
class ProcessCrashed : public std::logic_error {
 public:
  ProcessCrashed(std::string process, std::string cls, std::string selector, std::string image,
                 std::string fault);
  std::string process;   // "SpringBoard"
  std::string cls;       // the receiver's class; empty for a broken invariant
  std::string selector;  // the message that found it; empty for a broken invariant
  std::string image;     // the image whose code sent it, or "device"
  std::string fault;     // what went wrong, in words
};

// Records the crash of `process` in the trace and throws ProcessCrashed. The image is the one
// whose code runs now (or sent the message that runs now).
[[noreturn]] void crashProcess(Process& process, const std::string& cls,
                               const std::string& selector, const std::string& fault);
// A message to a deallocated object: crashes the process it belonged to.
[[noreturn]] void crashOnDeallocated(Object* tombstone, Sel cmd);

}  // namespace host
