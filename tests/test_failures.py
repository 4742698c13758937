# SPDX-License-Identifier: MIT
"""The failures users run into where the streams meet the system: output that
cannot be written, input that cannot be read, memory that runs out, and many
failing runs that share one standard error."""

import concurrent.futures
import fcntl
import os
import re
import resource
import signal
import subprocess
import tempfile
import threading
import time
import unittest

from harness import (COMMAND, COVERAGE, EMULATED, FIRST_LINE, PROMPT, RUN_TIMEOUT, SANITIZED,
                     SECOND_LINE, WAIT, WINDOWS, WORKERS, communicate, error_line, hang, own_lines,
                     preloaded, read_all, read_until, run, run_bounded, sorted_output, start)

KiB = 1024
MiB = 1024 * KiB
# The reasons a Windows program's C runtime gives under wine, where they are
# not the POSIX ones: a pipe with no reader, and the host's file size limit,
# which Windows does not have, both come out as EINVAL.
BROKEN_PIPE = "Invalid argument" if WINDOWS else "Broken pipe"
FILE_TOO_LARGE = "Invalid argument" if WINDOWS else "File too large"
IS_A_DIRECTORY = "Invalid argument" if WINDOWS else "Is a directory"
# Where the address space is the emulator's as much as the program's.
EMULATOR_MEMORY = ("the emulator maps memory of its own, wine its Windows address space and "
                   "qemu-user the guest's, so a limit on it stops the emulator, not the program")


def pipe(test):
    """A pipe whose two ends the test closes when it is done; returns both ends."""
    read_end, write_end = os.pipe()
    test.addCleanup(os.close, read_end)
    test.addCleanup(os.close, write_end)
    return read_end, write_end


def idle_input(test):
    """The read end of a pipe that never sends anything nor ends: a run that
    waits for it hangs."""
    return pipe(test)[0]


def ignore_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


def close_stdout():
    os.close(1)


def kill_and_wait(process):
    """Ends a run that a failed check left behind, so that no wait outlives the test."""
    process.kill()
    with process:  # closes its pipes, then waits, which the kill makes short
        pass


# Libraries that the tests build for the host's C library and preload into a
# run. A malloc that sets errno even when it succeeds, as C allows: a reason
# told for a failed write must be the one taken where the write failed, not
# errno after the error was built.
ERRNO_SETTING_MALLOC = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>

void *malloc(size_t size) {
  static void *(*real)(size_t);
  if (!real) {
    real = (void *(*)(size_t))dlsym(RTLD_NEXT, "malloc");
  }
  void *block = real(size);
  errno = EDOM;
  return block;
}
"""
# Standard output that takes nothing, a write returning 0 as though it had
# room for none of the bytes: a run that retried it would never end.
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
# Standard output whose close fails, as a file over NFS reports a write-back
# that failed only there.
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


def sealed_against_writes(test):
    """A memory file that refuses every write with EPERM, whose number is 1,
    the lowest reason there is; skips the test where there is none."""
    if WINDOWS:
        test.skipTest("a memory file sealed against writes is Linux's")
    if not hasattr(os, "memfd_create") or not hasattr(fcntl, "F_SEAL_WRITE"):
        test.skipTest("this system has no memory files with seals")
    sealed = os.memfd_create("sealed", os.MFD_ALLOW_SEALING)
    test.addCleanup(os.close, sealed)
    fcntl.fcntl(sealed, fcntl.F_ADD_SEALS, fcntl.F_SEAL_WRITE)
    return sealed


class DeadOutputTest(unittest.TestCase):
    def test_a_dead_output_ends_the_run_at_the_prompt(self):
        full = os.open("/dev/full", os.O_WRONLY)
        self.addCleanup(os.close, full)
        unread_read_end, unread = os.pipe()
        os.close(unread_read_end)
        self.addCleanup(os.close, unread)
        for name, stdout, preexec_fn, environment, status, message in [
            ("full disk", full, None, None, 1, "cannot write the output: No space left on device"),
            ("refused, the reason EPERM", sealed_against_writes, None, None, 1,
             "cannot write the output: Operation not permitted"),
            ("a write that takes nothing", subprocess.DEVNULL, None,
             lambda test: preloaded(test, WRITE_TAKING_NOTHING), 1,
             "cannot write the output: nothing was written"),
            ("full disk, a malloc that sets errno", full, None,
             lambda test: preloaded(test, ERRNO_SETTING_MALLOC), 1,
             "cannot write the output: No space left on device"),
            ("closed", None, close_stdout, None, 1, "cannot write the output: Bad file descriptor"),
            ("no reader, SIGPIPE ignored", unread, ignore_sigpipe, None, 1,
             "cannot write the output: " + BROKEN_PIPE),
            # As for the standard tools, the signal ends the run and nothing is
            # said; Windows has no such signal, and the write fails as any other.
            ("no reader", unread, None, None,
             *((1, "cannot write the output: " + BROKEN_PIPE) if WINDOWS
               else (-signal.SIGPIPE, None))),
        ]:
            with self.subTest(stdout=name):
                env = environment(self) if environment else None
                stdout = stdout(self) if callable(stdout) else stdout
                process = start(COMMAND, stdin=idle_input(self), stdout=stdout,
                                stderr=subprocess.PIPE, preexec_fn=preexec_fn, env=env)
                with process:
                    _, stderr = communicate(process, "the run waited for input with its output "
                                                     f"dead ({name})")
                self.assertEqual(process.returncode, status)
                self.assertEqual(stderr, error_line(message) if message else b"")

    def test_a_write_that_fails_with_the_numbers_is_reported(self):
        # The lines before the numbers fit under the file size limit, and the
        # numbers, all of them in the run's last write, do not.
        numbers = [10**9 + n for n in range(10)]
        stdin = b"10 " + b" ".join(b"%d" % n for n in numbers)
        limit = len(PROMPT + FIRST_LINE + SECOND_LINE) + 20

        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

        with tempfile.TemporaryFile() as stdout:
            result = run_bounded(COMMAND, stdin, RUN_TIMEOUT, stdout=stdout,
                                 stderr=subprocess.PIPE, preexec_fn=small_files)
            stdout.seek(0)
            self.assertEqual(stdout.read(), sorted_output(numbers)[:limit])
        self.assertEqual(own_lines(result.stderr),
                         error_line("cannot write the output: " + FILE_TOO_LARGE))
        self.assertEqual(result.returncode, 1)

    def test_a_failure_told_only_at_the_close_is_reported(self):
        env = preloaded(self, FAILING_CLOSE)
        with tempfile.TemporaryFile() as stdout:
            result = run_bounded(COMMAND, b"3 3 1 2", RUN_TIMEOUT, stdout=stdout,
                                 stderr=subprocess.PIPE, env=env)
            stdout.seek(0)
            self.assertEqual(stdout.read(), sorted_output([1, 2, 3]))
        self.assertEqual(own_lines(result.stderr),
                         error_line("cannot write the output: Input/output error"))
        self.assertEqual(result.returncode, 1)

    def test_a_reader_that_leaves_ends_the_run_at_the_next_line(self):
        # The reader takes what is shown up to the point where it leaves.
        for before_leaving, after_leaving in [
            # The bad element is never read.
            ([(PROMPT, b"")], b"2 9 x"),
            ([(PROMPT, b"3\n"), (FIRST_LINE, b"")], b"3 1 2"),
        ]:
            with self.subTest(after_leaving=after_leaving):
                process = start(COMMAND, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, preexec_fn=ignore_sigpipe)
                self.addCleanup(kill_and_wait, process)
                for shown, typed in before_leaving:
                    self.assertEqual(read_until(process.stdout.fileno(), shown), shown)
                    process.stdin.write(typed)
                    process.stdin.flush()
                process.stdout.close()
                _, stderr = communicate(process, "the run went on with its reader gone",
                                        after_leaving)
                self.assertEqual(stderr, error_line("cannot write the output: " + BROKEN_PIPE))
                self.assertEqual(process.returncode, 1)


class ReadErrorTest(unittest.TestCase):
    def test_a_failed_read_names_its_reason(self):
        directory = os.open("/", os.O_RDONLY)
        self.addCleanup(os.close, directory)
        dry_read_end, _ = pipe(self)
        dry_after_number_read_end, dry_after_number = pipe(self)
        for read_end in (dry_read_end, dry_after_number_read_end):
            os.set_blocking(read_end, False)
        # The last number is cut short by the pipe running dry.
        os.write(dry_after_number, b"2 5")
        for name, stdin, stdout, environment, reason in [
            ("a directory", directory, PROMPT, None, IS_A_DIRECTORY),
            ("a directory, a malloc that sets errno", directory, PROMPT,
             lambda test: preloaded(test, ERRNO_SETTING_MALLOC), IS_A_DIRECTORY),
            ("dry before the count", dry_read_end, PROMPT, None,
             "Resource temporarily unavailable"),
            ("dry inside a number", dry_after_number_read_end, PROMPT + FIRST_LINE, None,
             "Resource temporarily unavailable"),
        ]:
            with self.subTest(stdin=name):
                if WINDOWS and name.startswith("dry"):
                    self.skipTest("a Windows read has no non-blocking mode: wine waits on the pipe")
                env = environment(self) if environment else None
                result = run_bounded(COMMAND, stdin, RUN_TIMEOUT, capture_output=True, env=env)
                self.assertEqual(result.stdout, stdout)
                self.assertEqual(result.stderr, error_line("cannot read the input: " + reason))
                self.assertEqual(result.returncode, 1)


@unittest.skipIf(SANITIZED, "the sanitizer runtimes need address space of their own")
class MemoryTest(unittest.TestCase):
    @unittest.skipIf(EMULATED, EMULATOR_MEMORY)
    def test_storage_that_cannot_be_had_is_an_error_not_a_crash(self):
        result = run(b"100000000\n1 2 3\n", preexec_fn=address_space_limit(256 * MiB))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, PROMPT)
        self.assertEqual(result.stderr, error_line("not enough memory for 100000000 elements"))

    @unittest.skipIf(EMULATED, EMULATOR_MEMORY)
    @unittest.skipIf(COVERAGE, "a coverage build writes its counters as it exits, and under the "
                     "tightest limits the memory to do so runs out after the program's own line")
    def test_memory_short_at_start_up_is_an_error_not_a_crash(self):
        # Coarse steps up to where the program's libraries load, then page by page
        # through its start-up until it has run whole for a while.
        limit = least_limit(b"0", lambda status: status != LOADER_FAILED, 64 * KiB)
        outcomes, crashes = set(), []
        whole_runs = 0
        limit -= 64 * KiB
        # A start-up that never runs whole ends the sweep here: far more than
        # the few hundred KiB the program's start-up takes past its loading.
        last_limit = limit + 4 * MiB
        while whole_runs < 64:
            if limit > last_limit:
                self.fail(f"no run whole 64 limits in a row up to {limit // KiB} KiB; "
                          f"statuses seen {sorted(outcomes)}")
            result = run(b"3 3 1 2", preexec_fn=address_space_limit(limit))
            outcomes.add(result.returncode)
            whole_runs = whole_runs + 1 if result.returncode == 0 else 0
            reported = result.returncode == 1 and ONE_LINE.fullmatch(result.stderr)
            if result.returncode not in (0, LOADER_FAILED) and not reported:
                crashes.append((limit // KiB, result.returncode, result.stderr))
            limit += 4 * KiB
        self.assertEqual(crashes, [], "(limit in KiB, status, standard error)")

    @unittest.skipIf(EMULATED, EMULATOR_MEMORY)
    def test_memory_short_after_the_storage_is_an_error_not_a_crash(self):
        # Under a limit just above what an empty run needs, counts from where the
        # storage fits with room to spare to where it does not fit. The storage
        # is the one allocation, so each run either prints the whole list or
        # stops at the storage, before the numbers are read, and none fails
        # once it has printed the line before the list.
        limit = least_limit(b"0", lambda status: status == 0, 16 * KiB) + 64 * KiB
        storage_failure = (1, PROMPT, error_line("not enough memory for N elements"))
        outcomes = set()
        for count in range(0, 80_000, 2048):
            result = run(b"%d " % count + b"7 " * count, preexec_fn=address_space_limit(limit))
            outcome = (result.returncode, result.stdout, result.stderr.replace(b"%d" % count, b"N"))
            if result.returncode == 0:
                self.assertEqual(outcome, (0, sorted_output([7] * count), b""), count)
            else:
                self.assertNotIn(SECOND_LINE, result.stdout,
                                 f"failed after the line before the list, at count {count}: "
                                 f"{result.stderr!r}")
                self.assertEqual(outcome, storage_failure, count)
            outcomes.add(outcome[0] if outcome[0] == 0 else outcome)
        self.assertIn(0, outcomes, "the sweep must pass through runs that fit")
        self.assertIn(storage_failure, outcomes, "and through storage that does not fit")

    @unittest.skipIf(EMULATED and not WINDOWS, "qemu-user keeps records of its own for every page "
                     "the program maps, so its peak is not the program's")
    def test_a_huge_count_with_short_input_costs_only_what_was_read(self):
        status, stdout, stderr, peak = run_with_peak_memory(b"2000000000\n5 6 7\n")
        self.assertEqual(status, 1)
        self.assertEqual(stdout, PROMPT + FIRST_LINE)
        self.assertEqual(stderr, error_line("input ended after 3 of 2000000000 elements"))
        # Measured against an empty run, since the peak includes what the launcher used.
        self.assertLess(peak, run_with_peak_memory(b"0")[3] + 8 * MiB)


@unittest.skipIf(SANITIZED, "the sanitizer runtimes need a stack of their own")
@unittest.skipIf(EMULATED, "the limit is on the emulator's own stack, and the program runs on one "
                 "that qemu-user or wine makes")
class SmallStackTest(unittest.TestCase):
    def test_every_path_runs_in_a_small_stack(self):
        def small_stack():
            resource.setrlimit(resource.RLIMIT_STACK, (16 * KiB, 16 * KiB))

        full = os.open("/dev/full", os.O_WRONLY)
        self.addCleanup(os.close, full)
        # Far more output than one piece holds, with numbers of every length.
        long_list = sorted(range(-2**31, 2**31, 2**31 // 25_000))
        for stdin, stdout, status, stderr in [
            (b"3 2 1 0", subprocess.PIPE, 0, b""),
            (b"%d " % len(long_list) + b" ".join(b"%d" % n for n in long_list), subprocess.PIPE,
             0, b""),
            (b"2 1 x", subprocess.PIPE, 1, error_line('element 2 of 2 is not a whole number: "x"')),
            (b"2 1 -2147483649", subprocess.PIPE, 1,
             error_line("element 2 of 2 is out of range (-2147483648 to 2147483647)")),
            (b"3 1", subprocess.PIPE, 1, error_line("input ended after 1 of 3 elements")),
            (b"3 2 1 0", full, 1, error_line("cannot write the output: No space left on device")),
        ]:
            with self.subTest(stdin=stdin[:24]):
                # The environment's strings are on the stack as well; the limit is
                # for the program's own use.
                result = run_bounded(COMMAND, stdin, RUN_TIMEOUT, stdout=stdout,
                                     stderr=subprocess.PIPE, preexec_fn=small_stack, env={})
                self.assertEqual((result.returncode, result.stderr), (status, stderr))
                if status == 0:
                    self.assertEqual(result.stdout, sorted_output(map(int, stdin.split()[1:])))


class SharedErrorStreamTest(unittest.TestCase):
    def test_concurrent_failing_runs_keep_their_error_lines_whole(self):
        # Run n is given a count of n + 1 and only n numbers, so each line is its own.
        runs = range(300)
        read_end, write_end = os.pipe()
        collected = []
        # Its bound is the pool's: after a hung run, the runs left fail at once.
        drain = threading.Thread(target=lambda: collected.append(
            read_all(read_end, timeout=len(runs) * RUN_TIMEOUT)), daemon=True)
        drain.start()
        try:
            def failing_run(n):
                stdin = b"%d\n" % (n + 1) + b"7 " * n
                run_bounded(COMMAND, stdin, RUN_TIMEOUT, stdout=subprocess.DEVNULL,
                            stderr=write_end)

            # As many runs at once as there are processors, and at least four,
            # so that their writes overlap.
            with concurrent.futures.ThreadPoolExecutor(max_workers=max(WORKERS, 4)) as pool:
                list(pool.map(failing_run, runs))
        finally:
            os.close(write_end)
            # Every run has ended, so the last writer is gone.
            drain.join(timeout=WAIT)
        if drain.is_alive():
            raise hang("standard error stayed open after the last run ended")
        os.close(read_end)
        expected = [error_line(f"input ended after {n} of {n + 1} elements") for n in runs]
        self.assertEqual(sorted(collected[0].splitlines(keepends=True)), sorted(expected))


LOADER_FAILED = 127  # the dynamic loader's own status when it cannot map a library
ONE_LINE = re.compile(rb"insertionSort: [^\n]*\n")


def address_space_limit(size):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (size, size))
    return limit


# Far above what any build's start-up needs: a search for the least limit that
# reaches it fails there rather than going on for ever.
LAST_LIMIT = 256 * MiB


def least_limit(stdin, passed, step):
    """The least address-space limit, to within `step`, at which a run on
    `stdin` ends with a status that `passed` accepts: coarse steps from 1 MiB,
    then steps of `step` back from the first that passed."""
    coarse = max(step, MiB)
    limit = MiB
    while not passed(run(stdin, preexec_fn=address_space_limit(limit)).returncode):
        if limit >= LAST_LIMIT:
            raise AssertionError(f"no limit up to {LAST_LIMIT // MiB} MiB lets a run on "
                                 f"{stdin!r} pass")
        limit += coarse
    low = max(MiB, limit - coarse)
    while low < limit and not passed(run(stdin, preexec_fn=address_space_limit(low)).returncode):
        low += step
    return low


def run_with_peak_memory(stdin):
    """Runs the program; returns its exit status, output, errors and peak resident memory."""
    with tempfile.TemporaryFile() as infile, tempfile.TemporaryFile() as outfile, \
            tempfile.TemporaryFile() as errfile:
        infile.write(stdin)
        infile.seek(0)
        process = start(COMMAND, stdin=infile, stdout=outfile, stderr=errfile)
        # wait4 rather than wait, for the resource usage of this one run; asked
        # without waiting, so that a run that hangs is killed at the timeout.
        deadline = time.monotonic() + RUN_TIMEOUT
        while (waited := os.wait4(process.pid, os.WNOHANG))[0] == 0:
            if time.monotonic() > deadline:
                process.kill()
                os.wait4(process.pid, 0)
                raise hang(f"the run on {stdin[:40]!r} did not end within {RUN_TIMEOUT} s")
            time.sleep(0.01)
        _, status, usage = waited
        process.returncode = os.waitstatus_to_exitcode(status)
        outfile.seek(0)
        errfile.seek(0)
        return process.returncode, outfile.read(), errfile.read(), usage.ru_maxrss * 1024


if __name__ == "__main__":
    unittest.main()
