// tactora8's load-time entry: the loader runs it when the code-injection framework loads the
// image into SpringBoard.
#include "springboard/images.h"

__attribute__((constructor)) static void tactora8Load() { tactora::tactora8Constructor(); }
