# SPDX-License-Identifier: MIT
"""valgrind memcheck over one run of each path through the program: any
invalid or uninitialised read is a failure, and so is any block left
allocated by a run that ends well. A run that fails ends where the failure is
found, as exit(3) ends it, with the storage still in main's hands; a block
that nothing points to any more is a failure there too."""

import concurrent.futures
import os
import shutil
import subprocess
import tempfile
import unittest

import harness
from harness import EMULATED, PROGRAM, RUN_TIMEOUT, SANITIZED, WORKERS, run_bounded

VALGRIND_ERROR = 99
CANNOT_RUN = ("valgrind cannot run a sanitized program" if SANITIZED
              else "valgrind cannot run a program under an emulator" if EMULATED
              else None if shutil.which("valgrind") else "valgrind is not installed")

SIZES = harness.buffer_sizes()
# As many of the longest numbers as the output buffer holds.
PER_WRITE = SIZES["outputBufferSize"] // SIZES["maxNumberWidth"]
# (standard input, the program's own exit status)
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
    # one number more than it holds: a full write and the one after it, with
    # no byte of either left unwritten.
    (b"%d " % count + b"-2147483648 " * count, 0)
    for count in (PER_WRITE, PER_WRITE + 1)
]
# A run under memcheck takes about a second, most of it valgrind's own start.
MEMCHECK_TIMEOUT = 2 * RUN_TIMEOUT  # seconds


def memcheck(stdin, status, stdout=subprocess.DEVNULL):
    """Runs the program under memcheck on `stdin`, bytes or an open file, for
    a run that is to end with `status`."""
    leaks = "all" if status == 0 else "definite,indirect,possible"
    command = ["valgrind", "-q", f"--error-exitcode={VALGRIND_ERROR}", "--leak-check=full",
               "--show-leak-kinds=all", f"--errors-for-leak-kinds={leaks}",
               "--track-origins=yes", PROGRAM]
    return run_bounded(command, stdin, MEMCHECK_TIMEOUT, stdout=stdout, stderr=subprocess.PIPE)


@unittest.skipIf(CANNOT_RUN, CANNOT_RUN)
class MemcheckTest(unittest.TestCase):
    def test_every_path_is_clean(self):
        with concurrent.futures.ThreadPoolExecutor(max_workers=WORKERS) as pool:
            results = list(pool.map(memcheck, *zip(*RUNS)))
        for (stdin, status), result in zip(RUNS, results):
            with self.subTest(stdin=stdin):
                self.assertEqual(result.returncode, status, result.stderr.decode(errors="replace"))

    def test_the_paths_of_the_streams_are_clean(self):
        directory = os.open("/", os.O_RDONLY)
        self.addCleanup(os.close, directory)
        with open("/dev/full", "wb") as full, tempfile.TemporaryFile() as seekable:
            seekable.write(b"2 5 8 rest")
            seekable.seek(0)
            for name, stdin, stdout, status in [
                ("a failed write", b"3 3 1 2", full, 1),
                ("a failed read", directory, subprocess.DEVNULL, 1),
                ("a seekable input", seekable, subprocess.DEVNULL, 0),
            ]:
                with self.subTest(name):
                    result = memcheck(stdin, status, stdout=stdout)
                    self.assertEqual(result.returncode, status,
                                     result.stderr.decode(errors="replace"))


if __name__ == "__main__":
    harness.main(CANNOT_RUN)
