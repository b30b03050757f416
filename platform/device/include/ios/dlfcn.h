// The dynamic loader's dlopen and dlsym (libSystem). The phone's symbols carry no types, so
// symbolAs<T> is the cast alone; the simulator checks T where it knows the symbol.
#pragma once

namespace ios {

inline constexpr int RTLD_LAZY = 1;
inline constexpr int RTLD_NOW = 2;
inline void* const RTLD_DEFAULT = reinterpret_cast<void*>(static_cast<long>(-2));

extern "C" {
void* dlopen(const char* path, int mode);
void* dlsym(void* handle, const char* name);
}

template <class T>
inline T* symbolAs(void* handle, const char* name) {
  void* p = dlsym(handle, name);
  if (!p) return nullptr;
  if constexpr (__is_function(T))
    return reinterpret_cast<T*>(reinterpret_cast<void (*)()>(p));
  else
    return static_cast<T*>(p);
}

}  // namespace ios
