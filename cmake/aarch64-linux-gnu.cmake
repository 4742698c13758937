# SPDX-License-Identifier: MIT
# Cross-builds for Linux on aarch64, the arm64 of Apple Silicon, phones and
# many servers (Debian package g++-aarch64-linux-gnu), and runs what it builds
# under qemu-user (Debian package qemu-user):
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
# Programs, such as Python for the tests, are the build machine's own.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Linked statically, the program carries its C library, so that the
# emulator runs it without a sysroot of the target's libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
find_program(INSERTIONSORT_QEMU qemu-aarch64)
if(INSERTIONSORT_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${INSERTIONSORT_QEMU})
endif()
