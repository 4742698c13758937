# SPDX-License-Identifier: MIT
# Read by cpack as it runs: the package's files carry the time of the latest
# changelog entry unless SOURCE_DATE_EPOCH is already set.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_INSERTIONSORT_CHANGELOG_EPOCH})
endif()
