# SPDX-License-Identifier: MIT
"""Runs whose system calls fail: output that cannot be written, input that
cannot be read, memory that runs out, a small stack, standard error that
fails, and many failing runs sharing one standard error."""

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

from harness import (COMMAND, COVERAGE, EMULATED, FAILING_CLOSE, FIRST_LINE, PROMPT, RANGE,
                     RUN_TIMEOUT, SANITIZED, SECOND_LINE, WAIT, WINDOWS, WORKERS,
                     WRITE_TAKING_NOTHING, TestCase, communicate, error_line, hang, main, own_lines,
                     preloaded, read_all, read_until, run, run_bounded, sorted_output, start,
                     started_nothing)

KiB = 1024
MiB = 1024 * KiB
# The reasons a Windows program's C runtime gives under wine where they differ
# from POSIX: a pipe with no reader, a directory, and the host's file size
# limit, which Windows does not have, all come out as EINVAL.
BROKEN_PIPE = "Invalid argument" if WINDOWS else "Broken pipe"
FILE_TOO_LARGE = "Invalid argument" if WINDOWS else "File too large"
IS_A_DIRECTORY = "Invalid argument" if WINDOWS else "Is a directory"
# Why an address-space limit shows nothing about an emulated program.
EMULATOR_MEMORY = ("the emulator maps memory of its own, wine its Windows address space and "
                   "qemu-user the guest's, so a limit on it stops the emulator, not the program")


def pipe(test):
    """A pipe whose two ends are closed when the test ends; returns both."""
    read_end, write_end = os.pipe()
    test.addCleanup(os.close, read_end)
    test.addCleanup(os.close, write_end)
    return read_end, write_end


def idle_input(test):
    """The read end of a pipe that never delivers a byte and never ends: a run
    that reads it waits for ever."""
    return pipe(test)[0]


def ignore_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


def close_stdout():
    os.close(1)


def close_stderr():
    os.close(2)


def kill_and_wait(process):
    """Kills a run that a failed check left behind, so that no wait outlives the test."""
    process.kill()
    with process:  # closes its pipes, then waits, which the kill keeps short
        pass


# A malloc that sets errno even when it succeeds, as C allows, to preload: the
# reason printed for a failed call must be errno as that call left it, not
# errno after the error line was built.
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


def sealed_against_writes(test):
    """A memfd sealed against writes, which fails every write with EPERM
    (errno 1, the lowest there is); skips the test where there is none."""
    if WINDOWS:
        test.skipTest("a memory file sealed against writes is Linux's")
    if not hasattr(os, "memfd_create") or not hasattr(fcntl, "F_SEAL_WRITE"):
        test.skipTest("this system has no memory files with seals")
    sealed = os.memfd_create("sealed", os.MFD_ALLOW_SEALING)
    test.addCleanup(os.close, sealed)
    fcntl.fcntl(sealed, fcntl.F_ADD_SEALS, fcntl.F_SEAL_WRITE)
    return sealed


def full_non_blocking_pipe(test):
    """The write end of a full pipe in non-blocking mode, its read end open
    but never read: a write fails at once with EAGAIN instead of waiting."""
    if WINDOWS:
        test.skipTest("a Windows write has no non-blocking mode: wine waits on the pipe")
    read_end, write_end = pipe(test)
    os.set_blocking(write_end, False)
    try:
        while True:
            os.write(write_end, b"x" * 65536)
    except BlockingIOError:
        pass
    return write_end


class FailingOutputTest(TestCase):
    def test_an_output_that_fails_makes_the_program_exit_at_the_prompt(self):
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
            # Waiting for room would last as long as the reader's pause, which
            # may be for ever; the program fails instead, as cat does.
            ("a full pipe, non-blocking", full_non_blocking_pipe, None, None, 1,
             "cannot write the output: Resource temporarily unavailable"),
            ("no reader, SIGPIPE ignored", unread, ignore_sigpipe, None, 1,
             "cannot write the output: " + BROKEN_PIPE),
            # As with the standard tools, SIGPIPE kills the program silently. Windows
            # has no SIGPIPE, so there the write fails like any other.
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
                    _, stderr = communicate(process, f"no exit with the output failing ({name})")
                self.assertEqual(process.returncode, status)
                self.assertEqual(stderr, error_line(message) if message else b"")

    def test_a_write_that_fails_with_the_numbers_is_reported(self):
        # The lines before the list fit under the file size limit and the
        # numbers, all in one write, do not. With one byte of room the write
        # takes that byte, and the next write fails.
        numbers = [10**9 + n for n in range(10)]
        stdin = b"10 " + b" ".join(b"%d" % n for n in numbers)
        for room in (20, 1):
            with self.subTest(room=room), tempfile.TemporaryFile() as stdout:
                limit = len(PROMPT + FIRST_LINE + SECOND_LINE) + room
                result = run_bounded(COMMAND, stdin, RUN_TIMEOUT, stdout=stdout,
                                     stderr=subprocess.PIPE, preexec_fn=file_size_limit(limit))
                stdout.seek(0)
                self.assertEqual(stdout.read(), sorted_output(numbers)[:limit])
                self.assertEqual(own_lines(result.stderr),
                                 error_line("cannot write the output: " + FILE_TOO_LARGE))
                self.assertEqual(result.returncode, 1)

    def test_a_failure_reported_only_at_the_close_fails_the_run(self):
        env = preloaded(self, FAILING_CLOSE)
        with tempfile.TemporaryFile() as stdout:
            result = run_bounded(COMMAND, b"3 3 1 2", RUN_TIMEOUT, stdout=stdout,
                                 stderr=subprocess.PIPE, env=env)
            stdout.seek(0)
            self.assertEqual(stdout.read(), sorted_output([1, 2, 3]))
        self.assertEqual(own_lines(result.stderr),
                         error_line("cannot write the output: Input/output error"))
        self.assertEqual(result.returncode, 1)

    def test_a_reader_that_closes_the_pipe_makes_the_program_exit_at_the_next_line(self):
        # The reader reads each line shown before it closes the pipe.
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
                    self.assertEqual(read_until(process.stdout.fileno(), shown, process=process),
                                     shown)
                    process.stdin.write(typed)
                    process.stdin.flush()
                process.stdout.close()
                _, stderr = communicate(process, "the program kept running after its reader "
                                        "closed the pipe", after_leaving)
                self.assertEqual(stderr, error_line("cannot write the output: " + BROKEN_PIPE))
                self.assertEqual(process.returncode, 1)


class ReadErrorTest(TestCase):
    def test_a_failed_read_names_its_reason(self):
        directory = os.open("/", os.O_RDONLY)
        self.addCleanup(os.close, directory)
        dry_read_end, _ = pipe(self)
        dry_after_number_read_end, dry_after_number = pipe(self)
        for read_end in (dry_read_end, dry_after_number_read_end):
            os.set_blocking(read_end, False)
        # The pipe runs dry in the middle of the last number.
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
class MemoryTest(TestCase):
    @unittest.skipIf(EMULATED, EMULATOR_MEMORY)
    def test_an_array_that_cannot_be_allocated_is_an_error_not_a_crash(self):
        result = run(b"100000000\n1 2 3\n", preexec_fn=address_space_limit(256 * MiB))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, PROMPT)
        self.assertEqual(result.stderr, error_line("not enough memory for 100000000 elements"))

    @unittest.skipIf(EMULATED, EMULATOR_MEMORY)
    @unittest.skipIf(COVERAGE, "a coverage build writes its counters as it exits, and under the "
                     "tightest limits the memory to do so runs out after the program's own line")
    def test_memory_short_at_start_up_is_an_error_not_a_crash(self):
        # Coarse steps up to the limit at which the program's libraries load,
        # then a page at a time through its start-up until it has completed 64
        # runs in a row.
        limit = least_limit(b"0", lambda status: status != LOADER_FAILED, 64 * KiB)
        outcomes, crashes = set(), []
        whole_runs = 0
        limit -= 64 * KiB
        # A start-up that never completes ends the sweep here, far above the
        # few hundred KiB the start-up needs once the libraries are loaded.
        last_limit = limit + 4 * MiB
        while whole_runs < 64:
            if limit > last_limit:
                self.fail(f"no 64 complete runs in a row up to {limit // KiB} KiB; "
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
    def test_memory_short_after_the_array_is_an_error_not_a_crash(self):
        # Under a limit just above what an empty run needs, counts from an array
        # that fits easily to an array that does not fit. The array is the only
        # allocation, so each run either prints the whole list or fails at the
        # array, before reading the numbers; none fails after printing the line
        # before the list.
        limit = least_limit(b"0", lambda status: status == 0, 16 * KiB) + 64 * KiB
        array_failure = (1, PROMPT, error_line("not enough memory for N elements"))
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
                self.assertEqual(outcome, array_failure, count)
            outcomes.add(outcome[0] if outcome[0] == 0 else outcome)
        self.assertIn(0, outcomes, "the sweep must pass through runs that fit")
        self.assertIn(array_failure, outcomes, "and through an array that does not fit")

    @unittest.skipIf(EMULATED and not WINDOWS, "qemu-user keeps records of its own for every page "
                     "the program maps, so its peak is not the program's")
    def test_a_huge_count_with_short_input_costs_only_what_was_read(self):
        status, stdout, stderr, peak = run_with_peak_memory(b"2000000000\n5 6 7\n")
        self.assertEqual(status, 1)
        self.assertEqual(stdout, PROMPT + FIRST_LINE)
        self.assertEqual(stderr, error_line("input ended after 3 of 2000000000 elements"))
        # Compared with an empty run, since the peak includes the loader's memory.
        self.assertLess(peak, run_with_peak_memory(b"0")[3] + 8 * MiB)


@unittest.skipIf(SANITIZED, "the sanitizer runtimes need a stack of their own")
@unittest.skipIf(EMULATED, "the limit is on the emulator's own stack, while the program runs on "
                 "one that qemu-user or wine allocates")
class SmallStackTest(TestCase):
    def test_every_path_runs_in_a_small_stack(self):
        def small_stack(also=lambda: None):
            def limit():
                resource.setrlimit(resource.RLIMIT_STACK, (16 * KiB, 16 * KiB))
                also()
            return limit

        def failing_close(test):
            return {"LD_PRELOAD": preloaded(test, FAILING_CLOSE)["LD_PRELOAD"]}

        full = os.open("/dev/full", os.O_WRONLY)
        self.addCleanup(os.close, full)
        directory = os.open("/", os.O_RDONLY)
        self.addCleanup(os.close, directory)
        # Far more output than one write holds, with numbers of every length.
        long_list = sorted(range(-2**31, 2**31, 2**31 // 25_000))
        for stdin, stdout, preexec_fn, environment, status, stderr in [
            (b"3 2 1 0", subprocess.PIPE, small_stack(), None, 0, b""),
            (b"%d " % len(long_list) + b" ".join(b"%d" % n for n in long_list), subprocess.PIPE,
             small_stack(), None, 0, b""),
            (b"2 1 x", subprocess.PIPE, small_stack(), None, 1,
             error_line('element 2 of 2 is not a whole number: "x"')),
            (b"2 1 -2147483649", subprocess.PIPE, small_stack(), None, 1,
             error_line(f"element 2 of 2 is out of range {RANGE}")),
            (b"3 1", subprocess.PIPE, small_stack(), None, 1,
             error_line("input ended after 1 of 3 elements")),
            (directory, subprocess.PIPE, small_stack(), None, 1,
             error_line("cannot read the input: " + IS_A_DIRECTORY)),
            (b"100000000 1 2 3", subprocess.PIPE, small_stack(address_space_limit(256 * MiB)),
             None, 1, error_line("not enough memory for 100000000 elements")),
            (b"3 2 1 0", full, small_stack(), None, 1,
             error_line("cannot write the output: No space left on device")),
            (b"3 2 1 0", subprocess.DEVNULL, small_stack(), failing_close, 1,
             error_line("cannot write the output: Input/output error")),
        ]:
            with self.subTest(stdin=stdin[:24] if isinstance(stdin, bytes) else "a directory",
                              preloaded=environment is not None):
                # The environment strings live on the stack too; the limit is
                # meant for the program's own use.
                env = environment(self) if environment else {}
                result = run_bounded(COMMAND, stdin, RUN_TIMEOUT, stdout=stdout,
                                     stderr=subprocess.PIPE, preexec_fn=preexec_fn, env=env)
                self.assertEqual((result.returncode, result.stderr), (status, stderr))
                if status == 0:
                    self.assertEqual(result.stdout, sorted_output(map(int, stdin.split()[1:])))


class ErrorStreamTest(TestCase):
    def test_the_program_exits_when_standard_error_fails(self):
        # The error line has nowhere to go, and the program still exits with status
        # 1: only a write interrupted by a signal is retried.
        full = os.open("/dev/full", os.O_WRONLY)
        self.addCleanup(os.close, full)
        for name, stdin, stdout, stderr, preexec_fn, shown in [
            ("full disk", b"2 1 x", subprocess.PIPE, full, None, PROMPT + FIRST_LINE),
            ("closed", b"2 1 x", subprocess.PIPE, None, close_stderr, PROMPT + FIRST_LINE),
            ("full disk, and the output too", b"3 3 1 2", full, full, None, None),
        ]:
            with self.subTest(stderr=name):
                process = start(COMMAND, stdin=subprocess.PIPE, stdout=stdout, stderr=stderr,
                                preexec_fn=preexec_fn)
                with process:
                    output, _ = communicate(process, f"no end with standard error failing ({name})",
                                            stdin)
                self.assertEqual((process.returncode, output), (1, shown))

    def test_concurrent_failing_runs_keep_their_error_lines_whole(self):
        # Run n gets a count of n + 1 and only n numbers, so every line differs.
        runs = range(300)
        read_end, write_end = os.pipe()
        collected = []
        # Bounded by the pool's runs: after one hangs, the rest fail at once.
        drain = threading.Thread(target=lambda: collected.append(
            read_all(read_end, timeout=len(runs) * RUN_TIMEOUT)), daemon=True)
        drain.start()
        try:
            def failing_run(n):
                stdin = b"%d\n" % (n + 1) + b"7 " * n
                # A run the emulator did not start wrote no prompt and no
                # line: it is tried again, as harness.run does.
                for _ in range(3):
                    result = run_bounded(COMMAND, stdin, RUN_TIMEOUT, stdout=subprocess.PIPE,
                                         stderr=write_end)
                    if not started_nothing(result.stdout, b""):
                        return

            # As many runs at once as there are processors, and at least four,
            # so that their writes overlap.
            with concurrent.futures.ThreadPoolExecutor(max_workers=max(WORKERS, 4)) as pool:
                list(pool.map(failing_run, runs))
        finally:
            os.close(write_end)
            # Every run has ended, so no writer is left.
            drain.join(timeout=WAIT)
        if drain.is_alive():
            raise hang("standard error stayed open after the last run ended")
        os.close(read_end)
        expected = [error_line(f"input ended after {n} of {n + 1} elements") for n in runs]
        self.assertEqual(sorted(collected[0].splitlines(keepends=True)), sorted(expected))


LOADER_FAILED = 127  # the dynamic loader's exit status when it cannot map a library
ONE_LINE = re.compile(rb"insertionSort: [^\n]*\n")


def file_size_limit(size):
    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    return limit


def address_space_limit(size):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (size, size))
    return limit


# Far above what any build's start-up needs: a search for the least limit
# gives up here instead of going on for ever.
LAST_LIMIT = 256 * MiB


def least_limit(stdin, passed, step):
    """The least address-space limit, to within `step`, under which a run on
    `stdin` ends with a status that `passed` accepts. Searches up from 1 MiB in
    coarse steps, then in steps of `step` below the first limit that passed."""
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
    """Runs the program; returns its exit status, output, error output and peak
    resident memory in bytes."""
    with tempfile.TemporaryFile() as infile, tempfile.TemporaryFile() as outfile, \
            tempfile.TemporaryFile() as errfile:
        infile.write(stdin)
        infile.seek(0)
        process = start(COMMAND, stdin=infile, stdout=outfile, stderr=errfile)
        # wait4, for the resource usage of this run alone, polled with WNOHANG
        # so that a run that hangs is killed at the timeout.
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
    main()
