# SPDX-License-Identifier: MIT
"""Helpers shared by the process-level tests: where the program is, how to run
it with every wait bounded, and the exact bytes of its dialogue.

CMake passes the build in environment variables: INSERTIONSORT (the program),
INSERTIONSORT_DEVICES (the devices test, which prints the buffer sizes),
INSERTIONSORT_RUNNER (the emulator for a cross build),
INSERTIONSORT_TARGET_SYSTEM (CMake's name for the target platform) and
INSERTIONSORT_LINE_END (lf or crlf). Without them, as when a test file is run
by hand, the tests use build/insertionSort and take it to be a native build."""

import os
import platform
import re
import select
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

# The program under test: the one CMake names, or build/insertionSort of this
# repository, whatever the current directory.
PROGRAM = os.environ.get("INSERTIONSORT") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), os.pardir, "build", "insertionSort")
# The devices test, compiled from the same source, prints the program's
# buffer sizes.
DEVICES = os.environ.get("INSERTIONSORT_DEVICES") or os.path.join(
    os.path.dirname(PROGRAM), "tests", "insertionSortDevices")
# A cross build runs under the emulator CMake names for it, such as wine.
RUNNER = shlex.split(os.environ.get("INSERTIONSORT_RUNNER", ""))
COMMAND = [*RUNNER, PROGRAM]
EMULATED = bool(RUNNER)
# The target platform decides what the tests can do to the program: a
# Windows program has no signals, rlimits or non-blocking reads of its own,
# whatever runs it. A Linux program under qemu-user has them all, since the
# host kernel serves its system calls.
TARGET_SYSTEM = os.environ.get("INSERTIONSORT_TARGET_SYSTEM") or platform.system()
WINDOWS = TARGET_SYSTEM == "Windows"

if not os.path.isfile(PROGRAM):
    # Checked once, here, so that a first run by hand says what to do instead
    # of failing every case with a traceback.
    print(f"{os.path.basename(sys.argv[0])}: no program at {os.path.normpath(PROGRAM)}; build it "
          "from the top of the repository first:\n"
          "  cmake -S . -B build && cmake --build build\n"
          "or name another in INSERTIONSORT", file=sys.stderr)
    sys.exit(2)


def build_option(name):
    """Whether the build under test has the option CMake passes in `name`."""
    return os.environ.get(name, "0") not in ("", "0", "OFF", "FALSE")


# The sanitizer runtimes reserve address space and memory of their own.
SANITIZED = build_option("INSERTIONSORT_SANITIZED")
# A coverage build writes its counters at exit, and complains on standard
# error when a file size limit stops it.
COVERAGE = build_option("INSERTIONSORT_COVERAGE")

# The processors this process may run on, which may be fewer than the machine has.
WORKERS = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 1
# Sanitized and emulated programs start and run several times slower.
SLOWDOWN = 4 if SANITIZED or EMULATED else 1
# A sound run on any test's input ends well within this; one that waits for
# input it does not need, or loops, fails when it runs out.
RUN_TIMEOUT = 10 * SLOWDOWN  # seconds
# How long a test waits for a running program to answer; only a hung program
# takes this long.
WAIT = 5 * SLOWDOWN  # seconds


def buffer_sizes():
    """The program's buffer sizes in bytes, as the devices test of the same
    build prints them: {"inputBufferSize": ..., "outputBufferSize": ...,
    "maxNumberWidth": ...}."""
    if not os.path.isfile(DEVICES):
        raise SystemExit(f"{os.path.basename(sys.argv[0])}: no devices test at "
                         f"{os.path.normpath(DEVICES)} to print the buffer sizes; build every "
                         "target, or name it in INSERTIONSORT_DEVICES")
    result = subprocess.run([*RUNNER, DEVICES, "sizes"], capture_output=True, timeout=RUN_TIMEOUT,
                            check=True)
    lines = result.stdout.decode().splitlines()
    return {name: int(value) for name, value in map(str.split, lines)}


def target_line_end():
    """The line end of the target's text output, as CMake passes it, or the
    host's for a file run by hand. It never comes from the program's own
    output, which is what is under test."""
    named = os.environ.get("INSERTIONSORT_LINE_END")
    if named is None:
        return os.linesep.encode()
    line_ends = {"lf": b"\n", "crlf": b"\r\n"}
    if named not in line_ends:
        raise SystemExit(f"INSERTIONSORT_LINE_END is {named!r}, not one of {', '.join(line_ends)}")
    return line_ends[named]


PROMPT = b"Enter the number of element: "
LINE_END = target_line_end()
FIRST_LINE = b"Input the elements of array" + LINE_END
SECOND_LINE = b"printing the sorted array" + LINE_END
RANGE = "(-2147483648 to 2147483647)"


def sorted_output(numbers):
    """The whole standard output of a run that sorted `numbers`."""
    return PROMPT + FIRST_LINE + SECOND_LINE + b"".join(b"%d " % n for n in sorted(numbers))


def error_line(message):
    return b"insertionSort: " + message.encode() + LINE_END


# Lines that something other than the program writes to its standard error:
# a coverage build's, when a file size limit stops it writing its counters,
# and wine's debug messages, such as "0024:fixme:ntdll:...", which sometimes
# appear even with WINEDEBUG=-all.
FOREIGN_LINE = re.compile(rb"libgcov profiling error:|[0-9a-f]{4}:(fixme|err|warn|trace):")


def own_lines(stderr):
    """`stderr` without the lines of a coverage build or of the emulator."""
    if not COVERAGE and not EMULATED:
        return stderr
    return b"".join(line for line in stderr.splitlines(keepends=True)
                    if not FOREIGN_LINE.match(line))


# Set when a run hangs, so that the later runs of the group fail at once
# instead of each waiting out its timeout: a program that hangs costs one
# wait, not one per case.
hung = []


def check_not_hung():
    """Fails at once if an earlier run of the group has hung."""
    if hung:
        raise AssertionError(f"not run: an earlier run hung, on {hung[0]!r}")


def hang(what):
    """Records that a run hung, described by `what`; returns the failure to raise."""
    hung.append(what)
    return AssertionError(f"hung: {what}")


def head_of(stdin):
    """The first bytes of `stdin` (bytes, a file object or a raw descriptor),
    to name a run by in a failure message."""
    if isinstance(stdin, bytes):
        return stdin[:40]
    descriptor = stdin if isinstance(stdin, int) else stdin.fileno()
    try:
        return os.pread(descriptor, 40, 0)
    except OSError:  # a pipe or a directory, which pread cannot read
        return f"descriptor {descriptor}".encode()


def run_bounded(command, stdin, timeout, **kwargs):
    """Runs `command` for at most `timeout` seconds and returns the completed
    process. `stdin` is bytes, sent through a pipe, or a file object or
    descriptor, passed as it is. Fails at once if a run has already hung."""
    check_not_hung()
    given = {"input": stdin} if isinstance(stdin, bytes) else {"stdin": stdin}
    try:
        return subprocess.run(command, **given, timeout=timeout, **kwargs)
    except subprocess.TimeoutExpired:
        raise hang(f"no end within {timeout} s of a run on {head_of(stdin)!r}") from None


def started_nothing(stdout, stderr):
    """Whether the emulator failed to start the program at all, as it
    occasionally does under load. The program writes the prompt first whatever
    its input, so empty output means it never ran. Logs it, since the caller
    then tries the run again."""
    if not EMULATED or stdout:
        return False
    print(f"\nthe emulator started nothing ({stderr[:200]!r}); trying again", file=sys.stderr)
    return True


def run(stdin, arguments=(), **kwargs):
    """Runs the program on `stdin`, as run_bounded does, within RUN_TIMEOUT,
    capturing its output; returns the completed process. If the emulator did
    not start it, tries once more when the input can be given again (bytes or
    a seekable file); a caller that passes a pipe must retry itself."""

    def attempt():
        return run_bounded([*COMMAND, *arguments], stdin, RUN_TIMEOUT, capture_output=True,
                           **kwargs)

    result = attempt()
    given_again = isinstance(stdin, bytes) or stdin.seekable()
    if given_again and started_nothing(result.stdout, result.stderr):
        if not isinstance(stdin, bytes):
            stdin.seek(0)
        result = attempt()
    return result


def start(command, **kwargs):
    """subprocess.Popen(command, **kwargs), for a test that watches a run in
    progress and bounds each wait with the functions below. Fails at once if a
    run of the group has already hung."""
    check_not_hung()
    return subprocess.Popen(command, **kwargs)


def wait(process, what, timeout=WAIT):
    """The exit status of `process`, which must end within `timeout`. If it
    does not, kills it and records a hang described by `what`."""
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise hang(what) from None


def communicate(process, what, stdin=None, timeout=WAIT):
    """process.communicate(stdin), bounded as wait() is."""
    try:
        return process.communicate(stdin, timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise hang(what) from None


def read_chunk(fd, deadline, what):
    """The next bytes of fd, or b"" at its end, read by `deadline`; waiting
    past it is a hang."""
    remaining = deadline - time.monotonic()
    if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
        raise hang(what)
    try:
        return os.read(fd, 1024 * 1024)
    except OSError:  # a pseudo-terminal whose other side closed
        return b""


def read_until(fd, expected, received=b""):
    """Reads from fd, within WAIT, until the bytes received end with
    `expected`; returns them all, `received` included."""
    deadline = time.monotonic() + WAIT
    while not received.endswith(expected):
        chunk = read_chunk(fd, deadline, f"waited for {expected!r}, got {received!r}")
        if not chunk:
            raise AssertionError(f"output ended before {expected!r}, got {received!r}")
        received += chunk
    return received


def read_all(fd, timeout=WAIT):
    """Reads fd to its end, within `timeout`; returns all bytes read."""
    deadline = time.monotonic() + timeout
    received = b""
    while chunk := read_chunk(fd, deadline, f"no end of the output within {timeout} s, "
                                            f"got {received[-200:]!r}"):
        received += chunk
    return received


# C sources of libraries that tests preload into a run, built for the host's
# C library by preloaded() below.
#
# A write to standard output that returns 0, as if there were room for none
# of the bytes: a program that retried it would never end.
WRITE_TAKING_NOTHING = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <unistd.h>

ssize_t write(int descriptor, const void *bytes, size_t size) {
  ssize_t (*real)(int, const void *, size_t) =
      (ssize_t (*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
  return descriptor == 1 ? 0 : real(descriptor, bytes, size);
}
"""
# A close of standard output that fails, as NFS may report a failed write-back
# only at the close.
FAILING_CLOSE = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>

int close(int descriptor) {
  int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "close");
  int status = real(descriptor);
  if (descriptor != 1 || status != 0) {
    return status;
  }
  errno = EIO;
  return -1;
}
"""


def preloaded(test, source):
    """The environment for a run with a library built from the C `source`
    preloaded, to change what a C library call does. Skips the test where a
    preloaded library cannot reach the program."""
    if EMULATED:
        test.skipTest("a preloaded library reaches the emulator, not the emulated program")
    if SANITIZED:
        test.skipTest("the sanitizer runtime must be the first library loaded")
    compiler = shutil.which("cc")
    if not compiler:
        test.skipTest("no C compiler (cc) to build the library to preload")
    folder = tempfile.mkdtemp()
    test.addCleanup(shutil.rmtree, folder)
    path, library = os.path.join(folder, "preloaded.c"), os.path.join(folder, "preloaded.so")
    with open(path, "w") as file:
        file.write(source)
    subprocess.run([compiler, "-shared", "-fPIC", "-O2", "-o", library, path, "-ldl"],
                   check=True, timeout=60)
    return {**os.environ, "LD_PRELOAD": library}


def main(cannot_run=None):
    """Runs the calling file's tests, or, when `cannot_run` gives a reason why
    none of them can run here, exits with the status CTest reports as skipped."""
    if cannot_run:
        print(f"skipped: {cannot_run}", file=sys.stderr)
        sys.exit(int(os.environ.get("INSERTIONSORT_SKIPPED_STATUS", "77")))
    unittest.main()
