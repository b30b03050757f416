// The kernel's machine name and clock.
#pragma once

#include <cstdint>

namespace ios {

// Darwin's struct utsname: the machine field carries the hardware model ("iPhone8,1").
struct utsname {
  char sysname[256];
  char nodename[256];
  char release[256];
  char version[256];
  char machine[256];
};
int uname(utsname* out);

// Nanoseconds of the device's clock (a time base of 1/1).
uint64_t mach_absolute_time();

}  // namespace ios
