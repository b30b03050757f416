#include "springboard/suspension/app_state.h"

#include <ios/foundation.h>
#include <ios/notify.h>

#include "plugin_common/names.h"
#include "springboard/settings/settings_file.h"
#include "springboard/startup/slots.h"

namespace tactora::TACTORA_NS {

namespace {
// The settings key that marks an app: "TC-" followed by its bundle identifier.
id appKey(id bundleIdentifier) {
  if (!bundleIdentifier) return ios::NSSTR("TC-");
  return ios::msgSend<id(id)>(ios::NSSTR("TC-"), "stringByAppendingString:"_sel, bundleIdentifier);
}
}  // namespace

void setApplicationState(id self, SEL cmd, uint32_t state) {
  // With the master switch off the per-app switch does nothing at all.
  if (currentSwitchOn("tactora_enabled")) {
    id bundleIdentifier = ios::msgSend<id()>(self, "bundleIdentifier"_sel);
    // Any app going to the background resumes the feature, marked or not, even while a marked
    // app is still in front. The switch is asked again: without a kept copy the pane may have
    // rewritten the file since.
    if (state == kAppStateBackground && currentSwitchOn("tactora_enabled"))
      ios::notify_post(common::kEnableNotification);
    id marked = currentSetting(appKey(bundleIdentifier));
    if (marked && state == kAppStateForeground && boolOf(marked))
      ios::notify_post(common::kDisableNotification);
  }
  // The posts are delivered through the run loop, so the pause or resume takes hold only after
  // SpringBoard has finished this state change.
  slots<AppStateSlots>().setApplicationState(self, cmd, state);
}

}  // namespace tactora::TACTORA_NS
