# SPDX-License-Identifier: MIT
"""A regular file as standard input. A successful run leaves the file offset
just past the last number it used, as the standard tools do, so that the next
reader of the same open file gets the rest, and it does so before its output
ends. The file is read in pieces, which may end anywhere."""

import contextlib
import os
import select
import subprocess
import tempfile
import time
import unittest

from harness import (COMMAND, WAIT, TestCase, buffer_sizes, error_line, hang, main, preloaded,
                     read_all, run, sorted_output, start, wait)

MiB = 1024 * 1024
PADDING = buffer_sizes()["inputBufferSize"]  # the most the program takes in one read

# An lseek of standard input that waits for the test: it writes a byte to the
# descriptor named in SEEK_ASKED, then waits for a byte on the one named in
# SEEK_LET before it seeks. While it waits, the test can see whether standard
# output is still open.
WAITING_LSEEK = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

off_t lseek(int descriptor, off_t offset, int whence) {
  off_t (*real)(int, off_t, int) = (off_t (*)(int, off_t, int))dlsym(RTLD_NEXT, "lseek");
  if (descriptor == 0) {
    char byte = 0;
    (void)write(atoi(getenv("SEEK_ASKED")), &byte, 1);
    (void)read(atoi(getenv("SEEK_LET")), &byte, 1);
  }
  return real(descriptor, offset, whence);
}
"""


class SeekableInputTest(TestCase):
    def test_the_rest_of_the_file_is_left_for_the_next_reader(self):
        for stdin, numbers, rest in [
            (b"2 5 8 rest\n", [5, 8], b" rest\n"),
            (b"2\n5\n8", [5, 8], b""),
            (b"0 tail", [], b" tail"),
            (b"-1\n", [], b"\n"),
            # CRLF line ends: the offset counts bytes, not lines or characters.
            (b"2\r\n5 3\r\nREST\r\nMORE\r\n", [3, 5], b"\r\nREST\r\nMORE\r\n"),
            # Far more than one buffer of text after the numbers, all of it left.
            (b"3\n3 1 2" + b"\n9 8 7" * MiB, [1, 2, 3], b"\n9 8 7" * MiB),
        ] + [
            # A read of the file that ends at each place inside a number or in
            # the sixteen bytes after its sign, which the fast path reads at
            # once: the least number, and ten digits behind five zeros.
            (b"2" + b" " * (PADDING - 1 - shift) + first + b" +2147483647 rest",
             [int(first), 2**31 - 1], b" rest")
            for first in (b"-2147483648", b"-000001234567890")
            for shift in range(len(first) + 7)
        ] + [
            # A number of each length up to seven digits, with a read that ends
            # at each place inside it or just before the byte that ends it.
            (b"1" + b" " * (PADDING - 1 - shift) + digits + stop + b"rest", [int(digits)],
             stop + b"rest")
            for length in range(1, 8)
            for digits in [b"1234567"[:length]]
            for shift in range(length + 1)
            for stop in [(b"\n", b"\t", b"x", b"-")[(length + shift) % 4]]
        ]:
            with self.subTest(stdin=stdin[:24]), tempfile.TemporaryFile() as shared:
                shared.write(stdin)
                shared.seek(0)
                # The program and the test share one open file description, and
                # so its offset. After a run hangs, the rest fail at once.
                result = run(shared)
                self.assertEqual((result.returncode, result.stdout), (0, sorted_output(numbers)))
                self.assertEqual(read_all(shared.fileno()), rest)

    def test_the_rest_is_there_once_the_output_ends(self):
        # A caller may take the end of the output for the program's exit and
        # read on in the file at once, so the offset must be moved back before
        # standard output is closed. The lseek waits until the test lets it
        # continue, which the test does only while the output is still open.
        # Were the output closed first, the test would read the file while the
        # offset is still at the end of what the program read.
        env = preloaded(self, WAITING_LSEEK)
        asked, asking = os.pipe()
        letting, let = os.pipe()
        self.addCleanup(os.close, asked)
        self.addCleanup(os.close, let)
        env = {**env, "SEEK_ASKED": str(asking), "SEEK_LET": str(letting)}
        with tempfile.TemporaryFile() as shared:
            shared.write(b"2 5 8 rest\n")
            shared.seek(0)
            try:
                process = start(COMMAND, stdin=shared, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=env, pass_fds=(asking, letting))
            finally:
                os.close(asking)
                os.close(letting)
            self.addCleanup(process.stderr.close)
            self.addCleanup(process.stdout.close)
            self.addCleanup(process.wait)
            self.addCleanup(process.kill)
            try:
                output = self.read_output_letting_the_lseek_continue(process.stdout.fileno(), asked,
                                                                  let)
                rest = os.read(shared.fileno(), 1024)
            finally:
                # An lseek still waiting continues; a program that has exited has
                # closed the pipe's other end.
                with contextlib.suppress(BrokenPipeError):
                    os.write(let, b"\0")
            status = wait(process, "no exit after the lseek was allowed to continue")
        self.assertEqual((status, output, process.stderr.read()), (0, sorted_output([5, 8]), b""))
        self.assertEqual(rest, b" rest\n", "the output ended before the offset was moved back")

    @staticmethod
    def read_output_letting_the_lseek_continue(output, asked, let):
        """Reads `output` to its end, within WAIT, and lets the waiting lseek
        continue when it asks while the output has nothing more to give. Output
        comes first, so an lseek that asks after the output has ended waits."""
        deadline = time.monotonic() + WAIT
        received = b""
        while True:
            ready = select.select([output, asked], [], [], max(0, deadline - time.monotonic()))[0]
            if not ready:
                raise hang(f"no end of the output within {WAIT} s, got {received!r}")
            if output in ready:
                chunk = os.read(output, 1024 * 1024)
                if not chunk:
                    return received
                received += chunk
            else:
                os.read(asked, 1)
                os.write(let, b"\0")

    def test_a_bad_word_across_pieces_is_quoted_whole(self):
        # All of a file is available at once, so the word is quoted whole,
        # from the next piece too, wherever a read ends inside it.
        for shift in range(1, 9):
            with self.subTest(shift=shift), tempfile.TemporaryFile() as stdin:
                stdin.write(b"1" + b" " * (PADDING - 1 - shift) + b"abcdefgh 5")
                stdin.seek(0)
                result = run(stdin)
                self.assertEqual(result.stderr,
                                 error_line('element 1 of 1 is not a whole number: "abcdefgh"'))
                self.assertEqual(result.returncode, 1)


if __name__ == "__main__":
    main()
