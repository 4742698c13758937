# SPDX-License-Identifier: MIT
"""The failures users run into where the streams meet the system: output that
cannot be written, input that cannot be read, memory that runs out, and many
failing runs that share one standard error."""

import concurrent.futures
import os
import re
import resource
import signal
import subprocess
import tempfile
import threading
import unittest

import harness
from harness import (COMMAND, EMULATED, FIRST_LINE, PROMPT, RUN_TIMEOUT, SANITIZED, SECOND_LINE,
                     SLOWDOWN, error_line, own_lines, read_all, run, sorted_output)

KiB = 1024
MiB = 1024 * KiB
WAIT = 5 * SLOWDOWN  # seconds; only a run that waits for input takes this long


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


class DeadOutputTest(unittest.TestCase):
    def test_a_dead_output_ends_the_run_at_the_prompt(self):
        full = os.open("/dev/full", os.O_WRONLY)
        self.addCleanup(os.close, full)
        unread_read_end, unread = os.pipe()
        os.close(unread_read_end)
        self.addCleanup(os.close, unread)
        for name, stdout, preexec_fn, status, message in [
            ("full disk", full, None, 1, "cannot write the output: No space left on device"),
            ("closed", None, close_stdout, 1, "cannot write the output: Bad file descriptor"),
            ("no reader, SIGPIPE ignored", unread, ignore_sigpipe, 1,
             "cannot write the output: Broken pipe"),
            # As for the standard tools, the signal ends the run and nothing is said.
            ("no reader", unread, None, -signal.SIGPIPE, None),
        ]:
            with self.subTest(stdout=name):
                process = subprocess.Popen(COMMAND, stdin=idle_input(self), stdout=stdout,
                                           stderr=subprocess.PIPE, preexec_fn=preexec_fn)
                with process:
                    try:
                        _, stderr = process.communicate(timeout=WAIT)
                    except subprocess.TimeoutExpired:
                        process.kill()
                        self.fail("the run waited for input with its output dead")
                self.assertEqual(process.returncode, status)
                self.assertEqual(stderr, error_line(message) if message else b"")

    def test_a_write_that_fails_at_the_last_flush_is_reported(self):
        # The lines before the numbers fit under the file size limit, and the
        # numbers, short enough to wait in the stream's buffer, do not.
        numbers = [10**9 + n for n in range(10)]
        stdin = b"10 " + b" ".join(b"%d" % n for n in numbers)
        limit = len(PROMPT + FIRST_LINE + SECOND_LINE) + 20

        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

        with tempfile.TemporaryFile() as stdout:
            result = subprocess.run(COMMAND, input=stdin, stdout=stdout, stderr=subprocess.PIPE,
                                    preexec_fn=small_files, timeout=RUN_TIMEOUT)
            stdout.seek(0)
            self.assertEqual(stdout.read(), sorted_output(numbers)[:limit])
        self.assertEqual(own_lines(result.stderr),
                         error_line("cannot write the output: File too large"))
        self.assertEqual(result.returncode, 1)

    def test_a_reader_that_leaves_ends_the_run_at_the_next_line(self):
        # The reader takes what is shown up to the point where it leaves.
        for before_leaving, after_leaving in [
            # The bad element is never read.
            ([(PROMPT, b"")], b"2 9 x"),
            ([(PROMPT, b"3\n"), (FIRST_LINE, b"")], b"3 1 2"),
        ]:
            with self.subTest(after_leaving=after_leaving):
                process = subprocess.Popen(COMMAND, stdin=subprocess.PIPE,
                                           stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                           preexec_fn=ignore_sigpipe)
                with process:
                    for shown, typed in before_leaving:
                        self.assertEqual(process.stdout.read(len(shown)), shown)
                        process.stdin.write(typed)
                        process.stdin.flush()
                    process.stdout.close()
                    _, stderr = process.communicate(after_leaving, timeout=WAIT)
                self.assertEqual(stderr, error_line("cannot write the output: Broken pipe"))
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
        for name, stdin, stdout, reason in [
            ("a directory", directory, PROMPT, "Is a directory"),
            ("dry before the count", dry_read_end, PROMPT, "Resource temporarily unavailable"),
            ("dry inside a number", dry_after_number_read_end, PROMPT + FIRST_LINE,
             "Resource temporarily unavailable"),
        ]:
            with self.subTest(stdin=name):
                result = subprocess.run(COMMAND, stdin=stdin, capture_output=True,
                                        timeout=RUN_TIMEOUT)
                self.assertEqual(result.stdout, stdout)
                self.assertEqual(result.stderr, error_line("cannot read the input: " + reason))
                self.assertEqual(result.returncode, 1)


@unittest.skipIf(SANITIZED, "the sanitizer runtimes need address space of their own")
class MemoryTest(unittest.TestCase):
    def test_storage_that_cannot_be_had_is_an_error_not_a_crash(self):
        result = run(b"100000000\n1 2 3\n", preexec_fn=address_space_limit(256 * MiB))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, PROMPT)
        self.assertEqual(result.stderr, error_line("not enough memory for 100000000 elements"))

    def test_memory_short_at_start_up_is_an_error_not_a_crash(self):
        # Coarse steps up to where the program's libraries load, then page by page
        # through its start-up until it has run whole for a while.
        limit = MiB
        while run(b"0", preexec_fn=address_space_limit(limit)).returncode == LOADER_FAILED:
            limit += 64 * KiB
        outcomes, crashes = set(), []
        whole_runs = 0
        limit -= 64 * KiB
        while whole_runs < 64:
            result = run(b"3 3 1 2", preexec_fn=address_space_limit(limit))
            outcomes.add(result.returncode)
            whole_runs = whole_runs + 1 if result.returncode == 0 else 0
            reported = result.returncode == 1 and ONE_LINE.fullmatch(result.stderr)
            if result.returncode not in (0, LOADER_FAILED) and not reported:
                crashes.append((limit // KiB, result.returncode, result.stderr))
            limit += 4 * KiB
        self.assertEqual(crashes, [], "(limit in KiB, status, standard error)")
        # The sweep must have passed through the program's own start-up.
        self.assertIn(1, outcomes)

    def test_memory_short_after_the_storage_is_an_error_not_a_crash(self):
        # Under a limit just above what an empty run needs, counts from where the
        # storage fits with room to spare to where it does not fit: in between,
        # the storage fits and what the run needs after it does not.
        limit = MiB
        while run(b"0", preexec_fn=address_space_limit(limit)).returncode != 0:
            limit += 16 * KiB
        limit += 64 * KiB
        outcomes = set()
        for count in range(0, 80_000, 2048):
            result = run(b"%d " % count + b"7 " * count, preexec_fn=address_space_limit(limit))
            outcome = (result.returncode, result.stderr.replace(b"%d" % count, b"N"))
            self.assertIn(outcome, [(0, b""), (1, error_line("not enough memory for N elements")),
                                    (1, error_line("not enough memory"))], count)
            outcomes.add(outcome)
        self.assertEqual(len(outcomes), 3, "the sweep must pass through all three")

    def test_a_huge_count_with_short_input_costs_only_what_was_read(self):
        status, stdout, stderr, peak = run_with_peak_memory(b"2000000000\n5 6 7\n")
        self.assertEqual(status, 1)
        self.assertEqual(stdout, PROMPT + FIRST_LINE)
        self.assertEqual(stderr, error_line("input ended after 3 of 2000000000 elements"))
        # Measured against an empty run, since the peak includes what the launcher used.
        self.assertLess(peak, run_with_peak_memory(b"0")[3] + 8 * MiB)


@unittest.skipIf(SANITIZED, "the sanitizer runtimes need a stack of their own")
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
                result = subprocess.run(COMMAND, input=stdin, stdout=stdout,
                                        stderr=subprocess.PIPE, preexec_fn=small_stack, env={},
                                        timeout=RUN_TIMEOUT)
                self.assertEqual((result.returncode, result.stderr), (status, stderr))
                if status == 0:
                    self.assertEqual(result.stdout, sorted_output(map(int, stdin.split()[1:])))


class SharedErrorStreamTest(unittest.TestCase):
    def test_concurrent_failing_runs_keep_their_error_lines_whole(self):
        # Run n is given a count of n + 1 and only n numbers, so each line is its own.
        runs = range(300)
        read_end, write_end = os.pipe()
        collected = []
        drain = threading.Thread(target=lambda: collected.append(read_all(read_end)))
        drain.start()
        try:
            def failing_run(n):
                stdin = b"%d\n" % (n + 1) + b"7 " * n
                subprocess.run(COMMAND, input=stdin, stdout=subprocess.DEVNULL,
                               stderr=write_end, timeout=RUN_TIMEOUT)

            with concurrent.futures.ThreadPoolExecutor(max_workers=32) as pool:
                list(pool.map(failing_run, runs))
        finally:
            os.close(write_end)
            drain.join()
            os.close(read_end)
        expected = [error_line(f"input ended after {n} of {n + 1} elements") for n in runs]
        self.assertEqual(sorted(collected[0].splitlines(keepends=True)), sorted(expected))


LOADER_FAILED = 127  # the dynamic loader's own status when it cannot map a library
ONE_LINE = re.compile(rb"insertionSort: [^\n]*\n")


def address_space_limit(size):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (size, size))
    return limit


def run_with_peak_memory(stdin):
    """Runs the program; returns its exit status, output, errors and peak resident memory."""
    with tempfile.TemporaryFile() as infile, tempfile.TemporaryFile() as outfile, \
            tempfile.TemporaryFile() as errfile:
        infile.write(stdin)
        infile.seek(0)
        process = subprocess.Popen(COMMAND, stdin=infile, stdout=outfile, stderr=errfile)
        # wait4 rather than wait, for the resource usage of this one run.
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        outfile.seek(0)
        errfile.seek(0)
        return process.returncode, outfile.read(), errfile.read(), usage.ru_maxrss * 1024


if __name__ == "__main__":
    harness.main("an emulated program gets none of the signals, limits and non-blocking pipes "
                 "these failures are made with" if EMULATED else None)
