# SPDX-License-Identifier: MIT
# The one test of a build configured without Python: it fails, saying why, so
# that the test command names what it lacks rather than finding no tests.
message(NOTICE "the tests need Python 3.9 or newer, which was not found when this build was "
  "configured: install python3 (Debian package python3), then configure the build again")
message(FATAL_ERROR "no tests can run without Python")
