# SPDX-License-Identifier: MIT
# Cross-builds for Linux on s390x, a big-endian machine (Debian package
# g++-s390x-linux-gnu), and runs what it builds under qemu-user (Debian
# package qemu-user):
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
# Programs, such as Python for the tests, are the build machine's own.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Linked statically, the program carries its C library, so that the
# emulator runs it without a sysroot of the target's libraries.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
find_program(INSERTIONSORT_QEMU qemu-s390x)
if(INSERTIONSORT_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${INSERTIONSORT_QEMU})
endif()
