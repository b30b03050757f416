// `tactora-sim serve [--port N] [--variant V] [--record FILE] [SETUP.scn]`: the simulated phone in
// a browser. Serves the page and its JSON on 127.0.0.1, runs the phone's virtual clock with the
// wall clock, and stops on SIGINT or SIGTERM, saving the recording when asked (docs/serve.md).
#pragma once

#include "sim/package.h"

namespace serve {

// `argv[0]` is "serve". Answers the exit status: 0 stopped cleanly, 2 bad options, a set-up that
// cannot be read or booted, a port that cannot be had, or a recording that cannot be written.
int serveMain(int argc, char** argv, const sim::Package& package);

}  // namespace serve
