// tactora-sim-serve: the program behind `tactora-sim serve`, which hands its arguments over.
// The server alone links the HTTP library, and with it the TLS and compression libraries that
// library needs, so that they are loaded and set up only when a phone is served, not at every
// start of tactora-sim.
#include <exception>
#include <iostream>

#include "cli/serve/server.h"
#include "package/package.h"

int main(int argc, char** argv) {
  try {
    return serve::serveMain(argc, argv, tactora::installablePackage());
  } catch (const std::exception& e) {
    std::cerr << "tactora-sim serve: internal error: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "tactora-sim serve: internal error\n";
  }
  return 2;
}
