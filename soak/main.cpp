// tactora-soak: plays seeded random event streams on the simulated phone and checks the
// invariants after every input; a failing stream is shrunk and printed as a scenario file.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

#include "package/package.h"
#include "soak/soak.h"

int main(int argc, char** argv) {
  CLI::App app{"Soak the plug-ins with seeded random event streams"};
  soak::SoakOptions options;
  std::string out;
  app.add_option("--seed", options.firstSeed, "the first stream's seed; stream i uses seed+i");
  auto* streams =
      app.add_option("--streams", options.streams, "how many streams (0: no limit; default 100)");
  app.add_option("--minutes", options.minutes, "stop after this much CPU time (0: no limit)");
  app.add_option("--out", out, "write a failing stream's scenario to this file");
  app.add_flag("!--no-shrink", options.shrink, "print the failing stream as it ran");
  CLI11_PARSE(app, argc, argv);
  // A time budget alone means as many streams as fit in it.
  if (options.minutes > 0 && streams->count() == 0) options.streams = 0;

  const soak::SoakReport r = soak::runSoak(options, tactora::installablePackage());
  const double perMinute = r.cpuSeconds > 0 ? r.streams * 60.0 / r.cpuSeconds : 0;
  std::cerr << "tactora-soak: " << r.streams << " streams, " << r.events << " inputs, "
            << r.cpuSeconds << " CPU s (" << int64_t(perMinute) << " streams per CPU-minute)\n";
  if (!r.failure) {
    std::cerr << "tactora-soak: every invariant held\n";
    return 0;
  }
  const soak::SoakFailure& f = *r.failure;
  std::cerr << "tactora-soak: seed " << f.seed << " broke " << f.violation.invariant << ": "
            << f.violation.detail << "\n";
  if (!out.empty()) {
    std::ofstream(out) << f.scenario;
    std::cerr << "tactora-soak: reproducing scenario written to " << out << "\n";
  }
  std::cout << f.scenario;
  return 1;
}
