// The images of the Settings pane and of the media-server plug-in, as the simulated device loads
// them: each runs its plug-in's load-time initialiser.
#pragma once

#include "host/image.h"

namespace tactora {

host::ImageDef tcMediaservImage();
host::ImageDef tactoraPaneImage();

}  // namespace tactora
