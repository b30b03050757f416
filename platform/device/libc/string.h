/* Our own declarations of the C library's string functions (libSystem on the phone), as far as
   libc++'s char_traits and the plug-ins call them. */
#ifndef TACTORA_DEVICE_STRING_H
#define TACTORA_DEVICE_STRING_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
void* memcpy(void* dst, const void* src, size_t n);
void* memmove(void* dst, const void* src, size_t n);
void* memset(void* b, int c, size_t len);
int memcmp(const void* a, const void* b, size_t n);
void* memchr(const void* s, int c, size_t n);
size_t strlen(const char* s);
int strcmp(const char* a, const char* b);
int strncmp(const char* a, const char* b, size_t n);
char* strchr(const char* s, int c);
char* strrchr(const char* s, int c);
char* strstr(const char* big, const char* little);
char* strpbrk(const char* s, const char* charset);
#ifdef __cplusplus
}
#endif
#endif
