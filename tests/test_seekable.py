# SPDX-License-Identifier: MIT
"""A regular file as standard input: a run that succeeds leaves the file's offset
just past the last number it used, so that the next reader of the same open file
gets the rest, as the standard tools do; and the file is read in pieces, which
may end anywhere."""

import tempfile
import unittest

from harness import buffer_sizes, error_line, read_all, run, sorted_output

MiB = 1024 * 1024
PADDING = buffer_sizes()["inputBufferSize"]  # the most the program takes in one read


class SeekableInputTest(unittest.TestCase):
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
            # A piece of the file that ends inside a number or within sixteen
            # bytes after its sign, which the reading takes at once, at every
            # place: the longest number it takes so, and a ten-digit one.
            (b"2" + b" " * (PADDING - 1 - shift) + first + b" +2147483647 rest",
             [int(first), 2**31 - 1], b" rest")
            for first in (b"-2147483648", b"-000001234567890")
            for shift in range(len(first) + 7)
        ] + [
            # A number of each length up to seven digits that a piece ends
            # inside, at every place, or just before the byte that ends it.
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
                # The program and the test share one open file, and so its offset.
                # After a run that hangs, the rest fail at once.
                result = run(shared)
                self.assertEqual((result.returncode, result.stdout), (0, sorted_output(numbers)))
                self.assertEqual(read_all(shared.fileno()), rest)

    def test_a_bad_word_across_pieces_is_quoted_whole(self):
        # All of a file has arrived, so the word is quoted from the next piece
        # too, wherever a piece ends inside it.
        for shift in range(1, 9):
            with self.subTest(shift=shift), tempfile.TemporaryFile() as stdin:
                stdin.write(b"1" + b" " * (PADDING - 1 - shift) + b"abcdefgh 5")
                stdin.seek(0)
                result = run(stdin)
                self.assertEqual(result.stderr, error_line('element 1 of 1 is not a whole '
                                                           'number: "abcdefgh"'))
                self.assertEqual(result.returncode, 1)


if __name__ == "__main__":
    unittest.main()
