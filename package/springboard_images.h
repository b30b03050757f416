// The SpringBoard plug-in's images as the simulated device loads them.
#pragma once

#include "host/image.h"

namespace tactora {

host::ImageDef tactora8Image();
host::ImageDef tactora9Image();

}  // namespace tactora
