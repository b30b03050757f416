#include "host/context.h"

#include <stdexcept>

namespace host {

ExecContext& currentContext() {
  static thread_local ExecContext ctx;
  return ctx;
}

Process& currentProcess() {
  Process* p = currentContext().process;
  if (!p) throw std::logic_error("no simulated process is running");
  return *p;
}

ContextScope::ContextScope(Process* process, const ImageInstance* image)
    : saved_(currentContext()) {
  currentContext() = ExecContext{process, image};
}

ContextScope::~ContextScope() { currentContext() = saved_; }

}  // namespace host
