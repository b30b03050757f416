// What each backend of the runtime contract supplies to these tests: one small file
// (backend_<name>.cpp) that makes its runtime ready before each test and tidies after it.
#pragma once

// Before each test: afterwards the contract's functions may be called (the simulator starts a
// process here; a real runtime may have nothing to do).
void contractBackendSetUp();
// After each test, in reverse.
void contractBackendTearDown();
