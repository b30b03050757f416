// The plug-in package that tactora-sim installs on the simulated phone.
#pragma once

#include "sim/package.h"

sim::Package makePackage();
