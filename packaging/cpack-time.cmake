# SPDX-License-Identifier: MIT
# Read by cpack as it runs each generator.
if(CPACK_GENERATOR STREQUAL "DEB")
  # The package's files carry the time of the latest changelog entry unless
  # SOURCE_DATE_EPOCH is already set.
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} ${CPACK_INSERTIONSORT_CHANGELOG_EPOCH})
  endif()
  # Without these CPack stops with a less clear message, or, without
  # dpkg-shlibdeps, makes a package that names none of the libraries it needs.
  foreach(tool IN ITEMS file:file dpkg-shlibdeps:dpkg-dev)
    string(REPLACE ":" ";" tool "${tool}")
    list(GET tool 0 command)
    list(GET tool 1 package)
    find_program(found_${command} ${command})
    if(NOT found_${command})
      message(FATAL_ERROR "the Debian package needs ${command}: apt install ${package}")
    endif()
  endforeach()
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
elseif(CPACK_INSTALLED_DIRECTORIES)
  # CPack's source package, which copies the source folder: it cannot tell what
  # git tracks (packaging/debian.cmake says why), so the one archive is git's.
  message(FATAL_ERROR "the source archive is made by git archive: "
    "cmake --build <build folder> --target source_archive")
endif()
