"""The failures users run into: too little memory, output that cannot be written,
input that cannot be read, and a huge count with short input."""

import os
import resource
import subprocess
import tempfile
import unittest

from harness import FIRST_LINE, PROGRAM, PROMPT, SANITIZED, error_line, run

MiB = 1024 * 1024


class FailureTest(unittest.TestCase):
    @unittest.skipIf(SANITIZED, "the sanitizer runtimes need address space of their own")
    def test_storage_that_cannot_be_had_is_an_error_not_a_crash(self):
        def limit_address_space():
            resource.setrlimit(resource.RLIMIT_AS, (256 * MiB, 256 * MiB))

        result = run(b"100000000\n1 2 3\n", preexec_fn=limit_address_space)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, PROMPT)
        self.assertEqual(result.stderr, error_line("not enough memory for 100000000 elements"))

    def test_output_that_cannot_be_written_is_an_error(self):
        for stdin, message in [
            (b"3 1 2 3", "cannot write the output: No space left on device"),
            (b"0", "cannot write the output: No space left on device"),
            # A bad element is still the first fault the user hears of.
            (b"2 9 x", 'element 2 of 2 is not a whole number: "x"'),
        ]:
            with self.subTest(stdin=stdin), open("/dev/full", "wb") as full:
                result = subprocess.run([PROGRAM], input=stdin, stdout=full,
                                        stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr, error_line(message))

    def test_input_that_cannot_be_read_is_an_error(self):
        directory = os.open("/", os.O_RDONLY)
        self.addCleanup(os.close, directory)
        result = subprocess.run([PROGRAM], stdin=directory, capture_output=True, timeout=60)
        self.assertEqual((result.stdout, result.returncode), (PROMPT, 1))
        self.assertEqual(result.stderr, error_line("cannot read the input"))

    @unittest.skipIf(SANITIZED, "the sanitizer runtimes hold memory of their own")
    def test_a_huge_count_with_short_input_costs_only_what_was_read(self):
        status, stdout, stderr, peak = run_with_peak_memory(b"2000000000\n5 6 7\n")
        self.assertEqual(status, 1)
        self.assertEqual(stdout, PROMPT + FIRST_LINE)
        self.assertEqual(stderr, error_line("input ended after 3 of 2000000000 elements"))
        # Measured against an empty run, since the peak includes what the launcher used.
        self.assertLess(peak, run_with_peak_memory(b"0")[3] + 8 * MiB)


def run_with_peak_memory(stdin):
    """Runs the program; returns its exit status, output, errors and peak resident memory."""
    with tempfile.TemporaryFile() as infile, tempfile.TemporaryFile() as outfile, \
            tempfile.TemporaryFile() as errfile:
        infile.write(stdin)
        infile.seek(0)
        process = subprocess.Popen([PROGRAM], stdin=infile, stdout=outfile, stderr=errfile)
        # wait4 rather than wait, for the resource usage of this one run.
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        outfile.seek(0)
        errfile.seek(0)
        return process.returncode, outfile.read(), errfile.read(), usage.ru_maxrss * 1024

if __name__ == "__main__":
    unittest.main()
