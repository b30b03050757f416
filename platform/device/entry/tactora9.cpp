// tactora9's load-time entry: the settings first, then the hooks, in one initialiser so that their
// order does not depend on how the linker orders initialisers.
#include "springboard/images.h"

__attribute__((constructor)) static void tactora9Load() {
  tactora::tactora9SettingsInitialiser();
  tactora::tactora9HookInitialiser();
}
