// tc_mediaserv: the media-server plug-in that plays the vibrations the iOS 9 SpringBoard plug-in
// requests by notification.
#pragma once

#include "host/image.h"

namespace tactora {

host::ImageDef tcMediaservImage();

}  // namespace tactora
