# SPDX-License-Identifier: MIT
"""What every test of the built program shares: where it is, how to run it, and
the exact bytes of its dialogue."""

import os
import subprocess
import sys
import unittest

PROGRAM = os.environ.get("INSERTIONSORT", os.path.join("build", "insertionSort"))


def build_option(name):
    """Whether the build under test has the option CMake passes in `name`."""
    return os.environ.get(name, "0") not in ("", "0", "OFF", "FALSE")


# Sanitizer runtimes reserve address space and memory of their own.
SANITIZED = build_option("INSERTIONSORT_SANITIZED")
# A coverage build writes its counters as it exits, and says so on standard
# error when a limit on files stops it.
COVERAGE = build_option("INSERTIONSORT_COVERAGE")

PROMPT = b"Enter the number of element: "
FIRST_LINE = b"Input the elements of array\n"
SECOND_LINE = b"printing the sorted array\n"
RANGE = "(-2147483648 to 2147483647)"


def sorted_output(numbers):
    """The whole standard output of a run that sorted `numbers`."""
    return PROMPT + FIRST_LINE + SECOND_LINE + b"".join(b"%d " % n for n in sorted(numbers))


def error_line(message):
    return b"insertionSort: " + message.encode() + b"\n"


def own_lines(stderr):
    """The program's own lines of `stderr`, without a coverage build's."""
    if not COVERAGE:
        return stderr
    return b"".join(line for line in stderr.splitlines(keepends=True)
                    if not line.startswith(b"libgcov profiling error:"))


# A sound run of any test's input ends well within this; one that waits for
# input it does not need, or loops at its end, fails after it.
RUN_TIMEOUT = 10  # seconds


def run(stdin, arguments=(), **kwargs):
    """Runs the program on the bytes `stdin`; returns the completed process."""
    return subprocess.run([PROGRAM, *arguments], input=stdin, capture_output=True,
                          timeout=RUN_TIMEOUT, **kwargs)


def read_all(fd):
    """Reads fd to its end; returns all bytes read."""
    received = b""
    while chunk := os.read(fd, 1024 * 1024):
        received += chunk
    return received


def main(cannot_run=None):
    """Runs the calling file's tests. When `cannot_run` says why none of them can
    run here, exits with the status that CTest shows as skipped instead."""
    if cannot_run:
        print(f"skipped: {cannot_run}", file=sys.stderr)
        sys.exit(int(os.environ.get("INSERTIONSORT_SKIPPED_STATUS", "77")))
    unittest.main()
