// libnotify's post by name.
#pragma once

#include <cstdint>

namespace ios {

uint32_t notify_post(const char* name);

}  // namespace ios
