// The SpringBoard application object: the home (menu) and lock buttons, the double-tap window,
// the app switcher and the home+lock screenshot.
#pragma once

#include "sim/springboard/springboard.h"

namespace sim {

// The menu-button timer: a second single up within this opens the app switcher.
inline constexpr int64_t kMenuDoubleTapWindowNs = 300'000'000;
// Holding the home button this long opens the assistant.
inline constexpr int64_t kMenuHoldNs = 1'000'000'000;

void defineSpringBoardClass(SpringBoard& sb);
// Makes the application object (what +[UIApplication sharedApplication] answers).
void createApplication(SpringBoard& sb);

// The physical buttons: the hardware event goes to SpringBoard's handlers, sent.
void physicalHomeButton(SpringBoard& sb, bool down);
void physicalLockButton(SpringBoard& sb, bool down);

void setAppSwitcher(SpringBoard& sb, bool shown);

}  // namespace sim
