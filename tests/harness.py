# SPDX-License-Identifier: MIT
"""Helpers shared by the process-level tests: where the program is, how to run
it with every wait bounded, the exact bytes of its dialogue, and how a failure
is reported: a difference in the bytes with the bytes around it, and the rows
of a table that fail the same way once, with how many they are.

CMake passes the build in environment variables: INSERTIONSORT (the program),
INSERTIONSORT_FAST_PATHS (the fast paths' test, which prints the buffer sizes),
INSERTIONSORT_RUNNER (the emulator for a cross build),
INSERTIONSORT_TARGET_SYSTEM (CMake's name for the target platform) and
INSERTIONSORT_LINE_END (lf or crlf). Without them, as when a test file is run
by hand, the tests use build/insertionSort and take it to be a native build."""

import collections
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
import traceback
import unittest
import warnings

# The program under test: the one CMake names, or build/insertionSort of this
# repository, whatever the current directory.
PROGRAM = os.environ.get("INSERTIONSORT") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), os.pardir, "build", "insertionSort")
# The fast paths' test, compiled from the same source, prints the program's
# buffer sizes.
FAST_PATHS = os.environ.get("INSERTIONSORT_FAST_PATHS") or os.path.join(
    os.path.dirname(PROGRAM), "tests", "insertionSortFastPaths")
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
    """The program's buffer sizes in bytes, as the fast paths' test of the same
    build prints them: {"inputBufferSize": ..., "outputBufferSize": ...,
    "maxNumberWidth": ...}."""
    if not os.path.isfile(FAST_PATHS):
        raise SystemExit(f"{os.path.basename(sys.argv[0])}: no fast paths test at "
                         f"{os.path.normpath(FAST_PATHS)} to print the buffer sizes; build every "
                         "target, or name it in INSERTIONSORT_FAST_PATHS")
    result = subprocess.run([*RUNNER, FAST_PATHS, "sizes"], capture_output=True, timeout=RUN_TIMEOUT,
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


# The fixed texts of the dialogue, here alone: every test builds its
# expectations from them. CONTRIBUTING.md lists the other places that show them.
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


def read_until(fd, expected, received=b"", process=None):
    """Reads from fd, within WAIT, the bytes `expected` and no others; returns
    them after `received`. Bytes other than those expected, or the end of the
    output before them, fail at once, as a difference. So does a stop short of
    them while `process`, the program writing fd, waits for input: it would
    print nothing more. Only a program that does neither within WAIT hangs."""
    deadline = time.monotonic() + WAIT
    got = b""
    waiting_since = None
    while got != expected:
        if not expected.startswith(got):
            raise Difference(got, expected, " of the output", run_state(process))
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise hang(f"waited {WAIT} s for byte {len(got)} of the output, expected "
                       f"{excerpt(expected, len(got))}{run_state(process)}")
        if not select.select([fd], [], [], min(remaining, POLL))[0]:
            # Nothing came. A program seen waiting for input all through
            # SETTLE prints nothing more; SETTLE allows for input that the
            # test sent and that is still on its way to the program, as a
            # pseudo-terminal passes it on a moment later.
            if not waiting_for_input(process):
                waiting_since = None
            elif waiting_since is None:
                waiting_since = time.monotonic()
            elif time.monotonic() - waiting_since >= SETTLE:
                raise Difference(got, expected, " of the output", run_state(process))
            continue
        waiting_since = None
        try:
            chunk = os.read(fd, 1024 * 1024)
        except OSError:  # a pseudo-terminal whose other side closed
            chunk = b""
        if not chunk:
            raise Difference(got, expected, " of the output, which ended,", run_state(process))
        got += chunk
    return received + got


def read_all(fd, timeout=WAIT):
    """Reads fd to its end, within `timeout`; returns all bytes read."""
    deadline = time.monotonic() + timeout
    received = b""
    while chunk := read_chunk(fd, deadline, f"no end of the output within {timeout} s, "
                                            f"got {excerpt(received, len(received))}"):
        received += chunk
    return received


# How often a test that waits for output looks at the program, and how long
# the program must be seen waiting for input before the test takes it that no
# more output is coming.
POLL = 0.05  # seconds
SETTLE = 1  # second
# The read system call's number on this machine, as /proc/PID/syscall shows
# the call that a process waits in. Under qemu-user the emulator makes the
# host's call itself.
READ_CALL = {"x86_64": "0", "aarch64": "63"}.get(platform.machine())


def waiting_for_input(process):
    """Whether `process` waits in a read of its standard input, as Linux shows
    it; False where that cannot be seen, or when no process is given."""
    if process is None or READ_CALL is None:
        return False
    try:
        with open(f"/proc/{process.pid}/syscall") as call:
            return call.read().split()[:2] == [READ_CALL, "0x0"]
    except (OSError, IndexError):
        return False


def run_state(process):
    """What `process` is doing, to end a failure message with. A program that
    has just printed is given up to SETTLE to exit or to wait for input."""
    if process is None:
        return ""
    deadline = time.monotonic() + SETTLE
    while (process.poll() is None and not waiting_for_input(process) and
           time.monotonic() < deadline):
        time.sleep(POLL)
    status = process.poll()
    if status is not None:
        return f"; the program has exited, with status {status}"
    if waiting_for_input(process):
        return "; the program is still running, waiting for input"
    return "; the program is still running"


# How many bytes a failure shows either side of the first that differs, at
# most, and the longest line of a failure report. Bytes that repr shows as
# escapes take up to four characters each, so fewer are shown of them.
CONTEXT = 40
LINE_LENGTH = 200


def first_difference(printed, expected):
    """The offset of the first byte where `printed` and `expected` differ, or
    where the shorter ends."""
    return next((at for at, (a, b) in enumerate(zip(printed, expected)) if a != b),
                min(len(printed), len(expected)))


def around(data, at, context=CONTEXT):
    """repr of the bytes of `data` within `context` of offset `at`, with ...
    for any cut off."""
    start = max(0, at - context)
    return (("..." if start else "") + repr(data[start:at + context]) +
            ("..." if at + context < len(data) else ""))


def context_within(width, at, *datas):
    """The most bytes, up to CONTEXT, that around() can show either side of
    offset `at` of each of `datas` in at most `width` characters."""
    context = CONTEXT
    while context > 1 and any(len(around(data, at, context)) > width for data in datas):
        context -= 1
    return context


def excerpt(data, at=0, width=LINE_LENGTH // 2):
    """around() of `data` at offset `at` in at most `width` characters: bytes
    to name in a message, however long they are."""
    return around(data, at, context_within(width, at, data))


def cut(line, width=LINE_LENGTH):
    """`line` cut to `width` characters, with ... for what is cut off."""
    return line if len(line) <= width else line[:width - 3] + "..."


def fixed_text_at(expected, at):
    """Where the expected byte at offset `at` comes from, when it is in one of
    the fixed texts above: the place to change when the text changes."""
    for name, text in [("PROMPT", PROMPT), ("FIRST_LINE", FIRST_LINE),
                       ("SECOND_LINE", SECOND_LINE)]:
        start = expected.find(text, max(0, at - len(text) + 1))
        if 0 <= start <= at < start + len(text):
            return f", in {name} of tests/harness.py"
    return ""


def change_at(printed, expected, at):
    """The least change at offset `at` that takes `expected` to `printed`, as
    far as the next 16 bytes of both, or both to their ends, can tell: the
    bytes expected there and those printed instead. A changed text gives every
    output that shows it the same change, whatever comes before and after it."""
    for size in range(1, 2 * 16 + 1):
        for taken in range(max(0, size - 16), min(size, 16) + 1):
            put = size - taken
            if printed[at + put:at + put + 16] == expected[at + taken:at + taken + 16]:
                return ("changed", expected[at:at + taken], printed[at:at + put])
    return ("differs", expected[at:at + 16], printed[at:at + 16])


class Difference(AssertionError):
    """Bytes other than those expected. Its message shows both around the first
    byte that differs; its cause is the change there, by which the rows that
    fail the same way are told."""

    def __init__(self, printed, expected, of="", state="", note=None):
        at = first_difference(printed, expected)
        self.cause = change_at(printed, expected, at)
        # The same bytes of both, as many as fit on a line.
        context = context_within(LINE_LENGTH - len("  expected: "), at, printed, expected)
        super().__init__(f"first difference at byte {at}{of}{fixed_text_at(expected, at)} "
                         f"({len(printed)} bytes printed, {len(expected)} expected){state}\n"
                         f"  printed:  {around(printed, at, context)}\n"
                         f"  expected: {around(expected, at, context)}" +
                         (f"\n{note}" if note else ""))


class TestCase(unittest.TestCase):
    """unittest.TestCase whose assertEqual reports bytes, and tuples holding
    them, as a Difference, shown where they differ; and the other items of
    tuples of one length as what each is and what was expected."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.addTypeEqualityFunc(bytes, self.assert_same_bytes)
        self.addTypeEqualityFunc(tuple, self.assert_same_tuple)

    def assert_same_bytes(self, first, second, msg=None):
        if first != second:
            raise Difference(first, second, note=msg)

    def assert_same_tuple(self, first, second, msg=None):
        differing = [index for index, (one, other) in enumerate(zip(first, second))
                     if one != other]
        in_bytes = [index for index in differing
                    if isinstance(first[index], bytes) and isinstance(second[index], bytes)]
        if len(first) != len(second):
            self.assertSequenceEqual(first, second, msg, seq_type=tuple)
            return
        if not differing:
            return

        def named(value):
            return excerpt(value) if isinstance(value, bytes) else repr(value)

        # The first bytes that differ are the cause; the other items that
        # differ are named after them.
        cause = in_bytes[0] if in_bytes else None
        others = [f"item {index} differs too, at byte "
                  f"{first_difference(first[index], second[index])}" if index in in_bytes
                  else f"item {index} is {named(first[index])}, expected {named(second[index])}"
                  for index in differing if index != cause]
        if cause is None:
            raise AssertionError("; ".join(others) + (f"\n{msg}" if msg else ""))
        note = "; ".join(others + ([msg] if msg else [])) or None
        raise Difference(first[cause], second[cause], f" of item {cause} of {len(first)}",
                         note=note)


# How many failing rows of one cause a group shows whole; of the rest it
# tells only how many they are.
SHOWN_ROWS = 2
# The longest name of a row that a report shows, its input cut past this:
# room on a line for what follows it, " ... FAIL" with -v.
NAME_LENGTH = LINE_LENGTH - 20
UNITTEST_FOLDER = os.path.dirname(unittest.__file__)


def own_frames(traceback_object):
    """The frames of a failure in the test files, without the harness's or
    unittest's own."""
    return [frame for frame in traceback.extract_tb(traceback_object)
            if frame.filename != __file__ and not frame.filename.startswith(UNITTEST_FOLDER)]


class Result(unittest.TextTestResult):
    """A test result that counts every failing row and shows the first
    SHOWN_ROWS of each cause whole, then one line for the rest. A failure is
    shown in a few lines of at most LINE_LENGTH characters: the row and where
    in the test file it failed, then the message. Without -v it writes no
    progress line: the summary has the counts, and CTest shows the output
    only at the end. With -v, a test whose rows fail is marked once."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.dots = False
        self.causes = collections.Counter()  # failures of each cause
        self.ordinals = {}  # id of each failure entry: its cause and its place among them
        self.marked = set()  # tests marked failing with -v
        self.sites = {}  # id of each failure entry: where in the test files it failed

    def record(self, entries, err):
        cause = getattr(err[1], "cause", None)
        if cause is None:
            sites = [(frame.filename, frame.lineno) for frame in own_frames(err[2])]
            cause = (err[0].__name__, tuple(sites[-1:]), str(err[1]).partition("\n")[0])
        self.causes[cause] += 1
        self.ordinals[id(entries[-1])] = (cause, self.causes[cause])
        self.sites[id(entries[-1])] = ", ".join(f"{os.path.basename(frame.filename)} line "
                                                f"{frame.lineno}" for frame in own_frames(err[2]))

    def addSubTest(self, test, subtest, err):
        if err is None:
            super().addSubTest(test, subtest, err)
            return
        failed = issubclass(err[0], subtest.failureException)
        if self.showAll and test.id() not in self.marked:
            self.marked.add(test.id())
            self._write_status(test, "FAIL" if failed else "ERROR")
        unittest.TestResult.addSubTest(self, test, subtest, err)
        self.record(self.failures if failed else self.errors, err)

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self.record(self.failures, err)

    def addError(self, test, err):
        super().addError(test, err)
        self.record(self.errors, err)

    def getDescription(self, test, width=NAME_LENGTH):
        name = str(test)
        return name if len(name) <= width else name[:width - 4] + "...)"

    def _exc_info_to_string(self, err, test):
        if not issubclass(err[0], test.failureException):
            return super()._exc_info_to_string(err, test)
        return str(err[1])

    def printErrorList(self, flavour, errors):
        for entry in errors:
            test, text = entry
            cause, ordinal = self.ordinals.get(id(entry), (None, 1))
            if ordinal > SHOWN_ROWS:
                continue
            at = f", at {self.sites[id(entry)]}" if flavour == "FAIL" else ""
            # The row's name gives way to where it failed, and any line still
            # too long, of a message or a traceback, is cut.
            name = self.getDescription(test, max(LINE_LENGTH - len(f"{flavour}: {at}"), 60))
            for line in [f"{flavour}: {name}{at}", *text.rstrip("\n").split("\n")]:
                self.stream.writeln(cut(line))
            if ordinal == SHOWN_ROWS and self.causes[cause] > SHOWN_ROWS:
                self.stream.writeln(f"and {self.causes[cause] - SHOWN_ROWS} more rows fail the "
                                    "same way")
        self.stream.flush()


class Runner(unittest.TextTestRunner):
    """unittest's runner with Result, and its summary in one line."""

    resultclass = Result

    def run(self, test):
        result = self._makeResult()
        unittest.registerResult(result)
        started = time.perf_counter()
        with warnings.catch_warnings():
            if self.warnings:
                warnings.simplefilter(self.warnings)
            result.startTestRun()
            try:
                test(result)
            finally:
                result.stopTestRun()
        result.printErrors()
        counts = [f"{name}={len(entries)}" for name, entries in [
            ("failures", result.failures), ("errors", result.errors),
            ("skipped", result.skipped)] if entries]
        self.stream.writeln(f"Ran {result.testsRun} test{'s' if result.testsRun != 1 else ''} in "
                            f"{time.perf_counter() - started:.3f}s: "
                            f"{'OK' if result.wasSuccessful() else 'FAILED'}" +
                            (f" ({', '.join(counts)})" if counts else ""))
        return result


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


def forced_scan_not_run():
    """Where CTest runs a group again with a scan forced through GLIBC_TUNABLES
    and names it in INSERTIONSORT_SCAN: why the run would repeat the group's
    run without the tunable, as where the processor lacks the scan, or None.
    Exits 1 when the program runs another scan than the one named."""
    scan = os.environ.get("INSERTIONSORT_SCAN")
    if not scan:
        return None
    result = subprocess.run([*RUNNER, FAST_PATHS, "scan", scan], capture_output=True,
                            timeout=RUN_TIMEOUT)
    said = result.stdout.decode(errors="replace").strip().splitlines() or [
        f"{os.path.basename(FAST_PATHS)} scan {scan} exited {result.returncode}"]
    if result.returncode == int(os.environ.get("INSERTIONSORT_SKIPPED_STATUS", "77")):
        return said[-1]
    if result.returncode != 0:
        sys.exit(f"the {scan} scan was forced, but: {said[-1]}")
    return None


def main(cannot_run=None):
    """Runs the calling file's tests, reported through Result, or, when
    `cannot_run` gives a reason why none of them can run here, exits with the
    status CTest reports as skipped."""
    cannot_run = cannot_run or forced_scan_not_run()
    if cannot_run:
        print(f"skipped: {cannot_run}", file=sys.stderr)
        sys.exit(int(os.environ.get("INSERTIONSORT_SKIPPED_STATUS", "77")))
    unittest.main(module="__main__", testRunner=Runner)
