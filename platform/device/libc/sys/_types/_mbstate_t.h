/* Darwin's mbstate_t (128 bytes), which libc++'s <iosfwd> names in std::fpos; nothing in the
   plug-ins uses it. */
#ifndef TACTORA_DEVICE_MBSTATE_T_H
#define TACTORA_DEVICE_MBSTATE_T_H
typedef union {
  char __mbstate8[128];
  long long _mbstateL;
} mbstate_t;
#endif
