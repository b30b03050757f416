# Cross toolchain for the phone's images: arm64, iOS 8.0 and later, built on Debian with clang-16
# and lld-16 (ld64.lld), without an Apple SDK. Only the compiler, the target and the tools are set
# here; the headers, code generation and link flags belong to the device build itself
# (platform/device/CMakeLists.txt), so that a CMAKE_CXX_FLAGS given on the command line cannot
# drop them. Used by the "device" preset; scripts/setup.sh device installs the tools.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_CXX_COMPILER_TARGET arm64-apple-ios8.0)
set(CMAKE_AR llvm-ar-16)
set(CMAKE_RANLIB llvm-ranlib-16)
set(CMAKE_NM llvm-nm-16)
# Nothing links before the stubs are named: the compiler check builds a static library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# No Apple SDK and no universal builds: the target triple says everything.
set(CMAKE_OSX_SYSROOT "" CACHE STRING "" FORCE)
set(CMAKE_OSX_ARCHITECTURES "" CACHE STRING "" FORCE)
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "" FORCE)
