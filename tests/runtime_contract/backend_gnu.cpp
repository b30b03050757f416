// The GNU Objective-C runtime is ready from the start of the program and holds one set of
// classes for the whole run: nothing to make ready, nothing to tidy.
#include "backend.h"

void contractBackendSetUp() {}
void contractBackendTearDown() {}

// libobjc is built without frame pointers: a stack taken at allocation would stop inside it,
// too short to tell its own allocations from the tests'.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

// The runtime loses track of two kinds of its own small allocations, which the leak checker of a
// sanitizer build would otherwise report: the copy of a method's type encoding made by
// class_addMethod, and the tables made when the library itself loads. Objects made by the
// tests are not covered: a test that leaks one still fails.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:class_addMethod\n"
         "leak:__objc_exec_class\n";
}
