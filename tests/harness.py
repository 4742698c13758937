# SPDX-License-Identifier: MIT
"""What every test of the built program shares: where it is, how to run it, and
the exact bytes of its dialogue.

CMake tells the tests what it built: INSERTIONSORT (the program),
INSERTIONSORT_DEVICES (the devices' test, which tells the buffer sizes),
INSERTIONSORT_RUNNER (the emulator of another platform's program),
INSERTIONSORT_TARGET_SYSTEM (the platform the program is built for, as CMake
names it) and INSERTIONSORT_LINE_END (lf or crlf). A file run by hand without
them takes the program in build/ to be one for this machine."""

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

# The built program: the one CMake names, or the one in the repository's build/,
# wherever the test is started from.
PROGRAM = os.environ.get("INSERTIONSORT") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), os.pardir, "build", "insertionSort")
# The devices' test, built from the program's source, which tells the sizes of
# the program's buffers.
DEVICES = os.environ.get("INSERTIONSORT_DEVICES") or os.path.join(
    os.path.dirname(PROGRAM), "tests", "insertionSortDevices")
# A program built for another platform runs under the emulator CMake names for
# it, such as wine for Windows.
RUNNER = shlex.split(os.environ.get("INSERTIONSORT_RUNNER", ""))
COMMAND = [*RUNNER, PROGRAM]
EMULATED = bool(RUNNER)
# The platform the program is built for, which decides what it can be put
# through: a Windows program has no signals, rlimits or non-blocking reads of
# its own, whatever runs it. A Linux program under qemu-user has them all, as
# the host kernel serves its calls.
TARGET_SYSTEM = os.environ.get("INSERTIONSORT_TARGET_SYSTEM") or platform.system()
WINDOWS = TARGET_SYSTEM == "Windows"

if not os.path.isfile(PROGRAM):
    # Checked here, once, so that a first try of a test file says what to do
    # rather than failing every case with a traceback.
    print(f"{os.path.basename(sys.argv[0])}: no program at {os.path.normpath(PROGRAM)}; build it "
          "from the top of the repository first:\n"
          "  cmake -S . -B build && cmake --build build\n"
          "or name another in INSERTIONSORT", file=sys.stderr)
    sys.exit(2)


def build_option(name):
    """Whether the build under test has the option CMake passes in `name`."""
    return os.environ.get(name, "0") not in ("", "0", "OFF", "FALSE")


# Sanitizer runtimes reserve address space and memory of their own.
SANITIZED = build_option("INSERTIONSORT_SANITIZED")
# A coverage build writes its counters as it exits, and says so on standard
# error when a limit on files stops it.
COVERAGE = build_option("INSERTIONSORT_COVERAGE")

# Processors this run may use, which may be fewer than the machine has.
WORKERS = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 1
# Sanitized and emulated programs run several times slower, and start slower.
SLOWDOWN = 4 if SANITIZED or EMULATED else 1
# A sound run of any test's input ends well within this; one that waits for
# input it does not need, or loops at its end, fails after it.
RUN_TIMEOUT = 10 * SLOWDOWN  # seconds
# What a test waits for one answer of a run in progress; only a hung program
# takes this long.
WAIT = 5 * SLOWDOWN  # seconds


def buffer_sizes():
    """The sizes of the program's buffers, as the build compiled them:
    {"inputBufferSize": bytes, "outputBufferSize": bytes, "maxNumberWidth": bytes},
    from the devices' test, which is built from the same source."""
    if not os.path.isfile(DEVICES):
        raise SystemExit(f"{os.path.basename(sys.argv[0])}: no devices' test at "
                         f"{os.path.normpath(DEVICES)} to tell the buffer sizes; build every "
                         "target, or name it in INSERTIONSORT_DEVICES")
    result = subprocess.run([*RUNNER, DEVICES, "sizes"], capture_output=True, timeout=RUN_TIMEOUT,
                            check=True)
    lines = result.stdout.decode().splitlines()
    return {name: int(value) for name, value in map(str.split, lines)}


def target_line_end():
    """The line end the target platform's text output writes, as CMake names it,
    or the host's own for a file run by hand: never what the program writes,
    which is what is under test."""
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


# Lines that others write to the program's standard error: a coverage build's
# when a limit on files stops it writing its counters, and wine's own notes,
# such as "0024:fixme:ntdll:...", which now and then come even with WINEDEBUG
# set to -all.
FOREIGN_LINE = re.compile(rb"libgcov profiling error:|[0-9a-f]{4}:(fixme|err|warn|trace):")


def own_lines(stderr):
    """The program's own lines of `stderr`, without those of a coverage build or
    of the emulator."""
    if not COVERAGE and not EMULATED:
        return stderr
    return b"".join(line for line in stderr.splitlines(keepends=True)
                    if not FOREIGN_LINE.match(line))


# Set once a run has hung, so that the runs after it in the group fail at once
# rather than each waiting out its time: a hang costs one wait, not one for
# every case.
hung = []


def check_not_hung():
    """Fails at once when an earlier run of the group has hung."""
    if hung:
        raise AssertionError(f"not run: an earlier run hung, on {hung[0]!r}")


def hang(what):
    """Records that a run hung, as `what` tells; returns the failure to raise."""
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
    """Runs `command` on `stdin`, bytes sent through a pipe or an open file
    given as it is, for at most `timeout` seconds; returns the completed
    process. Once a run has hung, fails at once."""
    check_not_hung()
    given = {"input": stdin} if isinstance(stdin, bytes) else {"stdin": stdin}
    try:
        return subprocess.run(command, **given, timeout=timeout, **kwargs)
    except subprocess.TimeoutExpired:
        raise hang(f"no end within {timeout} s of a run on {head_of(stdin)!r}") from None


def started_nothing(stdout, stderr):
    """Whether a run's output shows that the emulator did not start the program
    at all, as under load it now and then does not: the program writes the
    prompt first whatever its input. Says so, for the log, as the run is then
    tried once more."""
    if not EMULATED or stdout:
        return False
    print(f"\nthe emulator started nothing ({stderr[:200]!r}); trying again", file=sys.stderr)
    return True


def run(stdin, arguments=(), **kwargs):
    """Runs the program on `stdin`, bytes or an open file, as run_bounded
    does, within RUN_TIMEOUT; returns the completed process. A run that the
    emulator did not start is tried once more where its input can be given
    again: bytes, or a file that can seek. A caller that gives a pipe tries
    again itself."""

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
    """Starts `command` as subprocess.Popen does, for a test that watches the
    run in progress and bounds each wait with the functions below. Once a run
    of the group has hung, fails at once."""
    check_not_hung()
    return subprocess.Popen(command, **kwargs)


def wait(process, what, timeout=WAIT):
    """The exit status of `process`, which must end within `timeout`; one that
    does not is killed and recorded as hung, and `what` says what that means."""
    try:
        return process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise hang(what) from None


def communicate(process, what, stdin=None, timeout=WAIT):
    """process.communicate(stdin), which must end within `timeout`, as wait's."""
    try:
        return process.communicate(stdin, timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
        raise hang(what) from None


def read_chunk(fd, deadline, what):
    """The next bytes of fd, b"" at its end, by `deadline`; a wait past it is a
    hang."""
    remaining = deadline - time.monotonic()
    if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
        raise hang(what)
    try:
        return os.read(fd, 1024 * 1024)
    except OSError:  # a pseudo-terminal whose other side closed
        return b""


def read_until(fd, expected, received=b""):
    """Reads from fd until `received` ends with `expected`, within WAIT; returns
    all bytes read."""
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


def preloaded(test, source):
    """The environment for a run with a library built from the C `source`
    preloaded, to change what a system call does; skips the test where such a
    library cannot reach the program."""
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
    """Runs the calling file's tests. When `cannot_run` says why none of them can
    run here, exits with the status that CTest shows as skipped instead."""
    if cannot_run:
        print(f"skipped: {cannot_run}", file=sys.stderr)
        sys.exit(int(os.environ.get("INSERTIONSORT_SKIPPED_STATUS", "77")))
    unittest.main()
