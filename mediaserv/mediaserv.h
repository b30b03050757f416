// tc_mediaserv: the media-server plug-in that plays the vibrations the iOS 9 SpringBoard plug-in
// requests by notification.
#pragma once

namespace tactora {

// The image's load-time initialiser, run when the media server loads it: starts listening for
// the vibration requests.
void tcMediaservConstructor();

}  // namespace tactora
