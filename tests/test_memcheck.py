# SPDX-License-Identifier: MIT
"""valgrind memcheck over one run of each path through the program, good input
and bad, and each failing system call. Any memcheck error fails the test,
such as an invalid read or a use of an uninitialised value, and so does any
block still allocated when a successful run ends. A failing run calls exit(3)
with the array still allocated, which is fine; a block that nothing points to
any more is a failure there too."""

import concurrent.futures
import os
import resource
import shutil
import subprocess
import tempfile
import unittest

import harness
from harness import (EMULATED, FAILING_CLOSE, PROGRAM, RUN_TIMEOUT, SANITIZED, WORKERS,
                     WRITE_TAKING_NOTHING, TestCase, preloaded, run_bounded)

VALGRIND_ERROR = 99
CANNOT_RUN = ("valgrind cannot run a sanitized program" if SANITIZED
              else "valgrind cannot run a program under an emulator" if EMULATED
              else None if shutil.which("valgrind") else "valgrind is not installed")

SIZES = harness.buffer_sizes()
# As many of the longest numbers as the output buffer holds.
PER_WRITE = SIZES["outputBufferSize"] // SIZES["maxNumberWidth"]
# (standard input, the program's exit status)
RUNS = [
    (b"5\n3 -1 2147483647 -2147483648 3\n", 0),
    (b"0\n", 0),
    (b"-4 1 2\n", 0),
    (b"", 1),
    (b"abc", 1),
    (b"99999999999", 1),
    (b"3 1 x", 1),
    (b"3 1 -", 1),
    (b"2 1 -2147483649", 1),
    (b"5 1 2 3", 1),
    (b"200000 1 2 3", 1),
] + [
    # The output buffer filled to its last byte with the longest number, and
    # one number more: a full buffer written, and the write after it, each
    # with every byte initialised.
    (b"%d " % count + b"-2147483648 " * count, 0)
    for count in (PER_WRITE, PER_WRITE + 1)
]
# A run under memcheck takes about a second, mostly valgrind's start-up.
MEMCHECK_TIMEOUT = 2 * RUN_TIMEOUT  # seconds


# valgrind itself needs more than 128 MiB of address space; under this limit it
# starts, and the array for the largest count, 8 GiB, cannot be allocated.
ADDRESS_SPACE = 512 * 1024 * 1024


def short_of_memory():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))


def memcheck(stdin, status, stdout=subprocess.DEVNULL, **kwargs):
    """Runs the program under memcheck on `stdin` (bytes, a file object or a
    descriptor), for a run expected to end with `status`; `kwargs` go on to
    subprocess.run."""
    leaks = "all" if status == 0 else "definite,indirect,possible"
    command = ["valgrind", "-q", f"--error-exitcode={VALGRIND_ERROR}", "--leak-check=full",
               "--show-leak-kinds=all", f"--errors-for-leak-kinds={leaks}",
               "--track-origins=yes", PROGRAM]
    return run_bounded(command, stdin, MEMCHECK_TIMEOUT, stdout=stdout, stderr=subprocess.PIPE,
                       **kwargs)


@unittest.skipIf(CANNOT_RUN, CANNOT_RUN)
class MemcheckTest(TestCase):
    def test_every_path_is_clean(self):
        with concurrent.futures.ThreadPoolExecutor(max_workers=WORKERS) as pool:
            results = list(pool.map(memcheck, *zip(*RUNS)))
        for (stdin, status), result in zip(RUNS, results):
            with self.subTest(stdin=stdin):
                self.assertEqual(result.returncode, status, result.stderr.decode(errors="replace"))

    def test_the_paths_through_the_system_calls_are_clean(self):
        directory = os.open("/", os.O_RDONLY)
        self.addCleanup(os.close, directory)
        with open("/dev/full", "wb") as full, tempfile.TemporaryFile() as seekable:
            seekable.write(b"2 5 8 rest")
            seekable.seek(0)
            # (name, standard input, a function of the test giving the run's other
            # arguments, the program's exit status)
            for name, stdin, given, status in [
                ("a failed write", b"3 3 1 2", lambda test: {"stdout": full}, 1),
                ("a write that takes nothing", b"3 3 1 2",
                 lambda test: {"env": preloaded(test, WRITE_TAKING_NOTHING)}, 1),
                ("a failed close", b"3 3 1 2",
                 lambda test: {"env": preloaded(test, FAILING_CLOSE)}, 1),
                ("a failed read", directory, lambda test: {}, 1),
                ("a seekable input", seekable, lambda test: {}, 0),
                ("no memory for the array", b"2147483647 1 2",
                 lambda test: {"preexec_fn": short_of_memory}, 1),
            ]:
                with self.subTest(name):
                    result = memcheck(stdin, status, **given(self))
                    self.assertEqual(result.returncode, status,
                                     result.stderr.decode(errors="replace"))


if __name__ == "__main__":
    harness.main(CANNOT_RUN)
