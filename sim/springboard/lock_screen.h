// The screen and the lock: SBLockScreenManager, SBUserAgent, iOS 8's SBLockScreenViewController,
// and how SpringBoard lights, darkens, locks and unlocks.
#pragma once

#include <string>

#include "sim/springboard/springboard.h"

namespace sim {

void defineLockScreenClasses(SpringBoard& sb);

// Lights the screen (nothing when it is on). The UI stays as it is: a locked device shows its
// lock screen, and starts matching when it has a passcode lock.
void lightScreen(SpringBoard& sb, const std::string& reason);
// Turns the screen off (nothing when it is off) and locks the UI.
void darkenScreen(SpringBoard& sb, const std::string& reason);
// Unlocks the UI (nothing when it is unlocked).
void unlockUI(SpringBoard& sb, const std::string& by);
// The user did something with the device: a screen lit by a message stays lit.
void noteUserActivity(SpringBoard& sb);

}  // namespace sim
