#include "host/context.h"

#include <stdexcept>

namespace host {

namespace detail {
constinit thread_local ExecContext runningContext;
}  // namespace detail

Process& currentProcess() {
  Process* p = currentContext().process;
  if (!p) throw std::logic_error("no simulated process is running");
  return *p;
}

}  // namespace host
