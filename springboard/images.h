// The SpringBoard plug-in images, as the device loads them: tactora8 (injected into SpringBoard)
// and tactora9 (loaded by tactora8 on iOS 9 and later).
#pragma once

#include "host/image.h"

namespace tactora {

host::ImageDef tactora8Image();
host::ImageDef tactora9Image();

}  // namespace tactora
