// The pane's load-time entry, run when the Settings app loads its bundle.
#include "prefs/pane.h"

__attribute__((constructor)) static void tactoraPaneLoad() { tactora::tactoraPaneConstructor(); }
