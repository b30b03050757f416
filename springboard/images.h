// The SpringBoard plug-in images' entry points, as the device loads them: tactora8 (injected
// into SpringBoard) and tactora9 (loaded by tactora8 on iOS 9 and later).
#pragma once

namespace tactora {

// tactora8's load-time initialiser.
void tactora8Constructor();
// tactora9's two load-time initialisers, run in this order: the settings, then the hooks.
void tactora9SettingsInitialiser();
void tactora9HookInitialiser();

}  // namespace tactora
