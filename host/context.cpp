/*
 * Defines the per-thread running context and image serial, and currentProcess(), which refuses to
 * run without a process.
 */
#include "host/context.h"

#include <stdexcept>

namespace host {

namespace detail {
constinit thread_local ExecContext runningContext;
}  // namespace detail

}  // namespace host

namespace ios::detail {
// 0 means that no image runs, as ContextScope sets it for a null image.
constinit thread_local uint64_t runningImage = 0;
}  // namespace ios::detail

namespace host {

Process& currentProcess() {
  Process* p = currentContext().process;
  if (!p) throw std::logic_error("no simulated process is running");
  return *p;
}

}  // namespace host
