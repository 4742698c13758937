# SPDX-License-Identifier: MIT
# Run by the target source_archive, with GIT, SOURCE_DIR (the top of the source
# tree), NAME (insertionsort-<version>) and OUTPUT_DIR. It makes
# OUTPUT_DIR/NAME.tar.gz of the commit at hand, as git tracks it, under the one
# folder NAME/. git archive is the one maker that knows what is tracked: a
# pattern of paths to leave out cannot tell a build folder from a folder of the
# same name above the clone, nor see an untracked file at all.

if(NOT GIT)
  message(FATAL_ERROR "the source archive needs git: apt install git")
endif()
# Where the source is no clone of its own, such as an unpacked archive inside
# another clone, git would archive the wrong tree.
execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET)
file(REAL_PATH "${SOURCE_DIR}" source_path)
if(status EQUAL 0)
  file(REAL_PATH "${top}" top)
endif()
if(NOT status EQUAL 0 OR NOT top STREQUAL source_path)
  message(FATAL_ERROR "${SOURCE_DIR} is not a git clone of insertionSort: the source "
    "archive is made from one")
endif()
execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --verify --quiet HEAD
  OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SOURCE_DIR} has no commit to archive")
endif()
# The name comes from the tree as configured and the contents from the commit;
# they are the same version only when its files are committed.
execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" diff --quiet HEAD -- changelog CMakeLists.txt
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "changelog or CMakeLists.txt differs from the commit at hand: commit "
    "the version before making its archive")
endif()

# Written under another name and renamed once whole, so that a failure leaves
# nothing that looks like an archive.
set(archive "${OUTPUT_DIR}/${NAME}.tar.gz")
set(partial "${archive}.partial")
file(REMOVE "${archive}")
execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" archive --format=tar.gz "--prefix=${NAME}/"
  -o "${partial}" HEAD
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${partial}")
  message(FATAL_ERROR "git archive failed (${status}); no source archive was made")
endif()
file(RENAME "${partial}" "${archive}")
message(STATUS "source archive: ${archive}")
