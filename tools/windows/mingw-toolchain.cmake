# Cross-compiling for 64-bit Windows with Debian's MinGW-w64, posix thread
# model (Qt needs std::thread). The Qt build (tools/windows/toolchain.sh) and
# every program built on it chain-load this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KM40_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KM40_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KM40_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KM40_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW root (and the Qt prefix that
# Qt's own toolchain file adds); programs run on the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${KM40_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
