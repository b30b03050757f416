/* Our own declarations of the Darwin C library functions (libSystem) that libc++'s headers name
   in inline code; written from the C standard's names, not taken from any SDK. arm64 iOS is LP64:
   size_t is unsigned long. */
#ifndef TACTORA_DEVICE_STDLIB_H
#define TACTORA_DEVICE_STDLIB_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
typedef struct { int quot, rem; } div_t;
typedef struct { long quot, rem; } ldiv_t;
typedef struct { long long quot, rem; } lldiv_t;
void* malloc(size_t size);
void* calloc(size_t count, size_t size);
void* realloc(void* ptr, size_t size);
void free(void* ptr);
int posix_memalign(void** memptr, size_t alignment, size_t size);
/* libc++ 16's <new> names it after checking the macOS version only; iOS has it from 13 on, so it
   must never be called: the image checker refuses an image that imports it (no stub lists it). */
void* aligned_alloc(size_t alignment, size_t size);
__attribute__((__noreturn__)) void abort(void);
int atexit(void (*fn)(void));
int abs(int);
long labs(long);
long long llabs(long long);
div_t div(int, int);
ldiv_t ldiv(long, long);
lldiv_t lldiv(long long, long long);
#ifdef __cplusplus
}
#endif
#endif
