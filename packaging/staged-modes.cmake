# SPDX-License-Identifier: MIT
# Run by cpack once it has installed the files it packs, before it packs them.
# The folders it makes for them take the umask of the build; each gets
# rwxr-xr-x, as Debian policy asks, so that the package is the same bytes
# under any umask. The files carry the modes they are installed with.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
set(folders "${CPACK_TEMPORARY_DIRECTORY}")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    list(APPEND folders "${path}")
  endif()
endforeach()
file(CHMOD ${folders} DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
