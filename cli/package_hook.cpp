/*
 * Supplies the simulator with the package that tactora::installablePackage builds.
 */
#include "cli/package_hook.h"

#include "package/package.h"

sim::Package makePackage() { return tactora::installablePackage(); }
