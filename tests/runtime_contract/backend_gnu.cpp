// The GNU Objective-C runtime is ready from the start of the program and holds one set of
// classes for the whole run: nothing to make ready, nothing to tidy.
#include "backend.h"

void contractBackendSetUp() {}
void contractBackendTearDown() {}
