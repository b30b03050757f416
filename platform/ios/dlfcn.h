// The dynamic loader: images loaded by path, symbols found by name as addresses the caller casts.
#pragma once

#include <type_traits>
#include <typeinfo>

namespace ios {

inline constexpr int RTLD_LAZY = 1;
inline constexpr int RTLD_NOW = 2;
inline void* const RTLD_DEFAULT = reinterpret_cast<void*>(static_cast<long>(-2));

// The image's handle, or null when the file is absent or is no image.
void* dlopen(const char* path, int mode);
// The address of the function or variable exported under `name` (with RTLD_DEFAULT, by any image
// of the process, in load order); null when none exports it.
void* dlsym(void* handle, const char* name);

namespace detail {
void checkSymbol(const void* address, const std::type_info& type);
}  // namespace detail

// `(T*)dlsym(handle, name)`, with the symbol's type checked where the platform knows it: a
// function as `symbolAs<void(int)>`, a variable as `symbolAs<id>`.
template <class T>
T* symbolAs(void* handle, const char* name) {
  void* p = dlsym(handle, name);
  if (!p) return nullptr;
  detail::checkSymbol(p, typeid(T));
  if constexpr (std::is_function_v<T>)
    return reinterpret_cast<T*>(reinterpret_cast<void (*)()>(p));
  else
    return static_cast<T*>(p);
}

}  // namespace ios
