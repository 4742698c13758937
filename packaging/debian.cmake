# SPDX-License-Identifier: MIT
# The Debian package: `cpack -G DEB` in the build folder makes
# insertionsort_<version>_<arch>.deb. It holds the program, the manual page
# compressed as Debian policy asks, and the copyright file and changelog under
# /usr/share/doc/insertionsort. Those three are the component `debian`, which a
# plain `cmake --install` leaves out.

set(CPACK_PACKAGE_NAME insertionsort)
set(CPACK_PACKAGE_CONTACT "The insertionSort authors <insertionsort@example.org>"
  CACHE STRING "Maintainer of the Debian package")
# As the changelog's latest entry names it (packaging/changelog.cmake).
set(CPACK_PACKAGE_VERSION ${insertionsort_version})

# The package's time, that of the latest changelog entry, reaches cpack through
# this file, which it reads as it runs; the DEB generator takes the time from
# SOURCE_DATE_EPOCH, and one set in cpack's environment still wins.
set(CPACK_INSERTIONSORT_CHANGELOG_EPOCH ${changelog_epoch})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/packaging/cpack-time.cmake)
# The same bytes under any umask, too.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/staged-modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/ar-modes.cmake)

# The copyright file carries the license's terms in the machine-readable format:
# each line indented by one space, and a lone "." for an empty line.
file(READ LICENSE license)
string(REGEX REPLACE "^.*Copyright \\(c\\)[^\n]*\n+" "" license_terms "${license}")
string(STRIP "${license_terms}" license_terms)
string(REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REPLACE "\n" "\n " license_terms " ${license_terms}")
configure_file(packaging/copyright.in copyright @ONLY)

# -n leaves out the name and time stamp, so that the package builds reproducibly.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(debian_docs ${CMAKE_CURRENT_BINARY_DIR}/debian)
foreach(source IN ITEMS ${CMAKE_CURRENT_BINARY_DIR}/insertionSort.1
                        ${CMAKE_CURRENT_SOURCE_DIR}/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${debian_docs}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${debian_docs}
    COMMAND ${GZIP_EXECUTABLE} -9n -c ${source} > ${debian_docs}/${name}.gz
    DEPENDS ${source}
    VERBATIM)
endforeach()
add_custom_target(debianDocs ALL
  DEPENDS ${debian_docs}/insertionSort.1.gz ${debian_docs}/changelog.gz)

install(FILES ${debian_docs}/insertionSort.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright ${debian_docs}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME}
  COMPONENT debian EXCLUDE_FROM_ALL)

# The package is the program and the component debian, not the plain manual page.
set(CPACK_INSTALL_CMAKE_PROJECTS
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};program;/"
  "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")
set(CPACK_GENERATOR DEB)
# The prefix, /usr, is set in cpack-time.cmake, as cpack runs the DEB generator.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sort whole numbers typed at the console")
# Lines of the extended description stay within 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "insertionSort asks how many numbers will follow, reads that many signed"
  "32-bit integers from standard input, sorts them into ascending order with a"
  "straight insertion sort and prints them on one line. It suits a person typing"
  "numbers at a terminal as well as a script piping them in; bad input ends the"
  "run with one clear line on standard error.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The source archive: `cmake --build <build> --target source_archive` makes
# insertionsort-<version>.tar.gz there, with git archive, of the commit at
# hand. CPack's own source package copies the folder, minus patterns matched
# against absolute paths, so it takes in build folders and untracked files or
# loses the whole tree by the name of a folder above it; cpack-time.cmake
# refuses it and names this target.
find_program(GIT_EXECUTABLE git)
add_custom_target(source_archive
  COMMAND ${CMAKE_COMMAND} -D GIT=${GIT_EXECUTABLE} -D SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}
          -D NAME=${CPACK_PACKAGE_NAME}-${insertionsort_version} -D OUTPUT_DIR=${CMAKE_BINARY_DIR}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/packaging/source-archive.cmake
  VERBATIM)
# Every value reaches cpack as it is written here.
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
