# SPDX-License-Identifier: MIT
# Run by cpack once it has made the packages. CPack gives each member of a .deb
# archive the mode of the file it was made from, which the umask of the build
# decides; this sets every member's mode to rw-r--r--, as dpkg-deb does, so
# that the package is the same bytes under any umask. Each member's header is
# 60 bytes of text: its mode is the 8 bytes at 40, its size the 10 at 48, and
# its data, padded to an even length, follows.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(SIZE "${package}" package_size)
  # After the archive's own 8-byte signature.
  set(offset 8)
  while(offset LESS package_size)
    file(READ "${package}" header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    if(NOT member_size MATCHES "^[0-9]+$")
      message(FATAL_ERROR "${package}: no archive member at byte ${offset}")
    endif()
    math(EXPR mode_offset "${offset} + 40")
    execute_process(COMMAND printf "100644  "
                    COMMAND dd "of=${package}" bs=1 seek=${mode_offset} count=8 conv=notrunc
                               status=none
                    RESULTS_VARIABLE results)
    if(NOT results STREQUAL "0;0")
      message(FATAL_ERROR "${package}: cannot set the mode of the member at byte ${offset}")
    endif()
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
