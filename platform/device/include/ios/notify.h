// libnotify's post by name (in libSystem on the phone).
#pragma once

#include <stdint.h>

namespace ios {
extern "C" uint32_t notify_post(const char* name);
}  // namespace ios
