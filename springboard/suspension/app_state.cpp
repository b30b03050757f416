#include "springboard/suspension/app_state.h"

#include <string>

#include "host/message.h"
#include "host/notify.h"
#include "springboard/settings/settings_file.h"

namespace tactora::TACTORA_NS {

namespace {
// The settings key that marks an app: "TC-" followed by its bundle identifier.
std::string appKey(const std::string& bundleIdentifier) { return "TC-" + bundleIdentifier; }
}  // namespace

void setApplicationState(PluginState& s, Id self, Sel cmd, uint32_t state) {
  // With the master switch off the per-app switch does nothing at all.
  if (currentSwitchOn(s, "tactora_enabled")) {
    const std::string bundleIdentifier =
        host::send<std::string()>(self, host::sel("bundleIdentifier"));
    // Any app going to the background resumes the feature, marked or not, even while a marked
    // app is still in front. The switch is asked again: without a kept copy the pane may have
    // rewritten the file since.
    if (state == kAppStateBackground && currentSwitchOn(s, "tactora_enabled"))
      host::notify_post("tactora.enable");
    const std::optional<host::PValue> marked = currentSetting(s, appKey(bundleIdentifier).c_str());
    if (marked && state == kAppStateForeground && host::boolValue(*marked))
      host::notify_post("tactora.disable");
  }
  // The posts are delivered through the run loop, so the pause or resume takes hold only after
  // SpringBoard has finished this state change.
  s.setApplicationState(self, cmd, state);
}

}  // namespace tactora::TACTORA_NS
