# SPDX-License-Identifier: MIT
# The coverage target's steps, run as a script in the coverage build folder:
#
#   cmake -DSOURCE=DIR -DBINARY=DIR -DCTEST=PATH -DGCOVR=PATH -DFAST_PATHS=PATH
#         -P cmake/coverage.cmake
#
# Runs the tests, prints the line coverage of src/ with the lines never run,
# fails below 100% of the lines, and deletes the counters so that the next run
# starts from zero. Branches are not judged, so they are not printed. On a
# processor without AVX-512 the program cannot run its AVX-512 scan, so the
# lines marked AVX512_EXCL in the source are left out there. gcovr searches
# the build folder alone: other build folders in the source tree may hold
# symbolic links out of it, such as a wine prefix's to the home folder.

execute_process(COMMAND ${CTEST} --output-on-failure --no-tests=error
  WORKING_DIRECTORY ${BINARY} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "coverage: the tests failed")
endif()

# The fast paths' test exits 0 when the program would run the scan named.
execute_process(COMMAND ${FAST_PATHS} scan AVX-512 RESULT_VARIABLE avx512
  OUTPUT_QUIET ERROR_QUIET)
set(exclusions "")
if(NOT avx512 EQUAL 0)
  message(NOTICE "coverage: this processor lacks AVX-512, so the lines marked AVX512_EXCL "
    "are left out")
  set(exclusions --exclude-pattern-prefix AVX512)
endif()

execute_process(COMMAND ${GCOVR} --root ${SOURCE} --filter ${SOURCE}/src/
  --object-directory ${BINARY} --txt --fail-under-line 100 --delete ${BINARY} ${exclusions}
  WORKING_DIRECTORY ${BINARY} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "coverage: the lines of src/ are not all run")
endif()
