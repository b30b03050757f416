/* Our own declarations: what libc++'s headers need of <stdio.h>. EOF for char_traits, and
   remove/rename, which <cstdio> brings into std beside <algorithm>'s std::remove. */
#ifndef TACTORA_DEVICE_STDIO_H
#define TACTORA_DEVICE_STDIO_H
#include <stddef.h>
#define EOF (-1)
#ifdef __cplusplus
extern "C" {
#endif
int remove(const char* path);
int rename(const char* from, const char* to);
#ifdef __cplusplus
}
#endif
#endif
