# SPDX-License-Identifier: MIT
# The latest changelog entry names the version being built and its date, so
# that the package, its file name, the manual page and the source archive all
# say the same. project() takes only numbers, so the entry carries what they
# cannot: a released version is the project's, under a distribution such as
# unstable; between releases it is the project's with ~dev, which sorts below
# the release, under UNRELEASED, so that no build of unreleased code bears a
# released version. Sets insertionsort_version, insertionsort_date
# (YYYY-MM-DD) and changelog_epoch.

# Read again whenever it changes, so that the version and the time never lag it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/changelog)

# Read whole rather than by lines, which would escape its semicolons.
file(READ changelog changelog_text)
string(REGEX MATCH "^[^\n]*" latest_entry "${changelog_text}")
string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
if(latest_entry MATCHES "^insertionsort \\(${version_pattern}\\) [a-z][a-z0-9-]*; ")
  set(insertionsort_version ${PROJECT_VERSION})
elseif(latest_entry MATCHES "^insertionsort \\(${version_pattern}~dev\\) UNRELEASED; ")
  set(insertionsort_version ${PROJECT_VERSION}~dev)
else()
  message(FATAL_ERROR "changelog: the latest entry is neither version ${PROJECT_VERSION}, "
    "released, nor ${PROJECT_VERSION}~dev, UNRELEASED")
endif()

# The time stamped on every file of the package is that of the latest changelog
# entry, as Debian's own tools take it, so that every build of one commit makes
# the same bytes. Its trailer line reads " -- Name <address>  Tue, 22 Dec 2026
# 12:00:00 +0000".
file(STRINGS changelog trailers REGEX "^ -- ")
list(GET trailers 0 latest_trailer)
set(date_pattern "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
string(APPEND date_pattern "([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$")
if(NOT latest_trailer MATCHES "${date_pattern}")
  message(FATAL_ERROR "changelog: cannot read the date of the latest entry")
endif()
set(day ${CMAKE_MATCH_1})
set(month_name ${CMAKE_MATCH_2})
set(year ${CMAKE_MATCH_3})
set(hour ${CMAKE_MATCH_4})
set(minute ${CMAKE_MATCH_5})
set(second ${CMAKE_MATCH_6})
set(zone_sign ${CMAKE_MATCH_7})
set(zone_hours ${CMAKE_MATCH_8})
set(zone_minutes ${CMAKE_MATCH_9})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${month_name} month)
if(month EQUAL -1)
  message(FATAL_ERROR "changelog: ${month_name} is not a month")
endif()
math(EXPR month_number "${month} + 1")
string(REGEX REPLACE "^([0-9])$" "0\\1" day "${day}")
string(REGEX REPLACE "^([0-9])$" "0\\1" month_number "${month_number}")
set(insertionsort_date ${year}-${month_number}-${day})
# Days since 1970-01-01, counting the year from March so that a leap day falls
# at its end.
if(month LESS 2)
  math(EXPR year "${year} - 1")
  math(EXPR month "${month} + 10")
else()
  math(EXPR month "${month} - 2")
endif()
math(EXPR days "${year} * 365 + ${year} / 4 - ${year} / 100 + ${year} / 400
                + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
math(EXPR zone_offset "(${zone_hours} * 60 + ${zone_minutes}) * 60")
if(zone_sign STREQUAL "+")
  math(EXPR zone_offset "-${zone_offset}")
endif()
math(EXPR changelog_epoch
  "${days} * 86400 + (${hour} * 60 + ${minute}) * 60 + ${second} + ${zone_offset}")
