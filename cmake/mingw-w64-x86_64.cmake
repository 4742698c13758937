# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit Windows with mingw-w64 (Debian package
# g++-mingw-w64-x86-64-posix), and runs what it builds under wine (Debian
# package wine64):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
# Programs, such as Python for the tests, are the build machine's own.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
find_program(INSERTIONSORT_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(INSERTIONSORT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${INSERTIONSORT_WINE})
endif()
