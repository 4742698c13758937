# SPDX-License-Identifier: MIT
"""The dialogue byte for byte: good input, the forms of white space and signs the
standard integer extraction accepts, and every kind of bad input."""

import unittest

from harness import (EMULATED, FIRST_LINE, PROMPT, RANGE, WINDOWS, buffer_sizes, error_line, run,
                     sorted_output)

INT_MAX = 2**31 - 1
INT_MIN = -(2**31)
EDGES = [INT_MIN, INT_MAX] + [sign * (10**power + step) for power in range(10)
                              for step in (-1, 0, 1) for sign in (1, -1)]
LONG = [(width, n) for width in range(12, 42, 3) for n in (0, 7, -65536, INT_MAX, INT_MIN)]
# Every byte that can end a number: each white space, a sign, the bytes either
# side of the digits, those that differ from a digit only in the top bit, and
# those that carry when tested eight at a time (0xca to 0xcf).
NUMBER_ENDS = [b" ", b"\t", b"\n", b"\v", b"\f", b"\r", b"-", b"+", b"/", b":", b"\xb0", b"\xb9",
               b"\xca", b"\xcf", b"\xfa", b"\xff"]
# Every byte that is neither white space nor a sign nor a digit where a number
# is to start, as an error line shows it: those either side of the digits,
# those that differ from a digit in the top bit, those that become a digit when
# '0' is added rather than taken off or not taken off at all (0xd5, 0x05),
# those either side of each class of white space, and those either side of 64,
# past which the white-space test's table of bits ends.
NOT_NUMBER_STARTS = [(b"\x00", "\\x00"), (b"\x05", "\\x05"), (b"\x08", "\\x08"),
                     (b"\x0e", "\\x0e"), (b"\x1f", "\\x1f"), (b"!", "!"), (b"/", "/"),
                     (b":", ":"), (b"?", "?"), (b"@", "@"), (b"A", "A"), (b"\x7f", "\\x7f"),
                     (b"\xb0", "\\xb0"), (b"\xb9", "\\xb9"), (b"\xca", "\\xca"),
                     (b"\xcf", "\\xcf"), (b"\xd5", "\\xd5"), (b"\xfa", "\\xfa"),
                     (b"\xff", "\\xff")]
# Under wine every run is a new Windows process, many times slower. The reading
# and the sort are the same code on every platform, run through every row
# natively and under qemu-user, so a Windows build takes every third of the
# rows made by the loops below, and all those written out.
GENERATED_STRIDE = 3 if WINDOWS and EMULATED else 1
# The output goes out in pieces of as many of the longest numbers as its buffer holds.
SIZES = buffer_sizes()
PIECE_OF_LONGEST = SIZES["outputBufferSize"] // SIZES["maxNumberWidth"]


def sort_cases():
    """Lists that take the sort's scan, four elements a step and then one,
    through its edges at every count up to 17, so at every remainder of the
    step."""
    for count in range(18):
        yield list(range(count))
        yield list(range(count, 0, -1))
        yield [5] * count
        yield [count % 3 - 1] * (count // 2) + [-7] * (count - count // 2)
    # A key after `at` sorted numbers that passes `shifted` of them: the scan
    # stops at every place of a step, or runs off the front.
    for at in range(1, 17):
        before = list(range(10, 10 * at + 1, 10))
        for shifted in range(at + 1):
            yield before + [10 * (at - shifted) + 5] + [1000]
        # Equal to the first, and smaller than all.
        yield before + [10, 1000]
        yield before + [1, 1000]

# (standard input, numbers printed after sorting)
GOOD = [
    (b"0\n", []),
    (b"0 17 4\n", []),
    (b"-3\n1 2 3\n", []),
    (b"-2147483648\n", []),
    (b"1\n42\n", [42]),
    (b"3\n3\n1\n2\n", [1, 2, 3]),
    (b"3\n5 -2 5\n", [-2, 5, 5]),
    (b"4\n7 -3 7 0\n", [-3, 0, 7, 7]),
    (b"5\n5 4 3 2 1\n", [1, 2, 3, 4, 5]),
    (b"5\n1 2 3 4 5\n", [1, 2, 3, 4, 5]),
    (b"4\n2 1 2 1\n", [1, 1, 2, 2]),
    (b"4\n-1 0 -5 7\n", [-5, -1, 0, 7]),
    (b"3\n-4 -4 2\n", [-4, -4, 2]),
    (b"2\n2147483647 -2147483648\n", [INT_MIN, INT_MAX]),
    (b"3\n-2147483648 0 2147483647\n", [INT_MIN, 0, INT_MAX]),
    # Tokens after the last element are left unread, junk among them too.
    (b"2\n5 8 99\n", [5, 8]),
    (b"2\n5 8 junk\n", [5, 8]),
    # A number ends where its digits end; what follows is the next token.
    (b"1 12abc", [12]),
    (b"2\n5-3\n", [-3, 5]),
    # Eight digits and more, taken at once, and a number right behind them.
    (b"2 12345678-5" + b" " * 7, [-5, 12345678]),
    (b"2 123456789+5" + b" " * 7, [5, 123456789]),
    (b"2 -1234567890-5" + b" " * 7, [-1234567890, -5]),
    (b"1 3.5", [3]),
    (b"1 0x1f", [0]),
    # Signs, leading zeros and no line end at all.
    (b"3 +7 -0 +0", [0, 0, 7]),
    (b"003 0010 -007 000", [-7, 0, 10]),
    (b"2 1 2", [1, 2]),
    (b"1 -2147483648", [INT_MIN]),
    (b"2 +2147483647 -02147483648\n", [INT_MIN, INT_MAX]),
    (b"2 " + b"0" * 100_000 + b"42 -" + b"0" * 70_000 + b"2147483648", [INT_MIN, 42]),
    (b"0" * 70_000 + b"1 " + b" " * 70_000 + b"5", [5]),
    # Every kind of white space, before the count too.
    (b"3\r\n3\r\n1\r\n2\r\n", [1, 2, 3]),
    (b" \t\n3\t3\v1\f2\r", [1, 2, 3]),
    (b"\n\n\n2\n\n\n\n9\n\n\n1", [1, 9]),
    # Every power of ten and its neighbours, and both limits: every digit count
    # from 1 to 10, read and written.
    (b"%d " % len(EDGES) + b" ".join(b"%d" % n for n in EDGES), EDGES),
    # 11 digits and more, made up by leading zeros.
    (b"%d " % len(LONG) + b" ".join(b"%+0*d" % (width, n) for width, n in LONG),
     [n for _, n in LONG]),
    # A piece of output filled to its last byte with the longest number.
    (b"%d " % (2 * PIECE_OF_LONGEST) + b"-2147483648 " * (2 * PIECE_OF_LONGEST),
     [INT_MIN] * (2 * PIECE_OF_LONGEST)),
] + [
    # Digits run into a byte that ends the number at every place of the sixteen
    # bytes taken at once and just past them, after each sign, both with room
    # behind them to take all sixteen and with the input ending there.
    (b"1 " + sign + digits + stop + room, [int(sign + digits)])
    for length in range(1, 18)
    for digits in [(b"0" * 7 + b"1234567890")[-length:]]
    for index, stop in enumerate(NUMBER_ENDS)
    for sign in [(b"", b"-", b"+")[(length + index) % 3]]
    for room in (b"2" + b" " * 16, b"")
][::GENERATED_STRIDE] + [
    (b"%d " % len(numbers) + b" ".join(b"%d" % n for n in numbers), numbers)
    for numbers in sort_cases()
][::GENERATED_STRIDE]

# (standard input, what reaches standard output, the error message)
BAD = [
    (b"", PROMPT, "input ended before the number of elements"),
    (b" \r\n\t\n", PROMPT, "input ended before the number of elements"),
    (b"abc\n", PROMPT, 'the number of elements is not a whole number: "abc"'),
    (b"-", PROMPT, 'the number of elements is not a whole number: "-"'),
    (b"+ 3", PROMPT, 'the number of elements is not a whole number: "+"'),
    (b"99999999999\n", PROMPT, f"the number of elements is out of range {RANGE}"),
    (b"2147483648 1", PROMPT, f"the number of elements is out of range {RANGE}"),
    (b"-2147483649", PROMPT, f"the number of elements is out of range {RANGE}"),
    (b"2\n9 x\n", PROMPT + FIRST_LINE, 'element 2 of 2 is not a whole number: "x"'),
    (b"3 1 -", PROMPT + FIRST_LINE, 'element 2 of 3 is not a whole number: "-"'),
    (b"1 +", PROMPT + FIRST_LINE, 'element 1 of 1 is not a whole number: "+"'),
    (b"1 - 5", PROMPT + FIRST_LINE, 'element 1 of 1 is not a whole number: "-"'),
    (b"3 1 +-3", PROMPT + FIRST_LINE, 'element 2 of 3 is not a whole number: "+-3"'),
    (b"1 .5", PROMPT + FIRST_LINE, 'element 1 of 1 is not a whole number: ".5"'),
    (b"2 7 \x00", PROMPT + FIRST_LINE, 'element 2 of 2 is not a whole number: "\\x00"'),
    (b'1 "\\\xff', PROMPT + FIRST_LINE, 'element 1 of 1 is not a whole number: "\\"\\\\\\xff"'),
    # A no-break space is not white space, and neither is any other Unicode space.
    ("2 1\u00a02".encode(), PROMPT + FIRST_LINE,
     'element 2 of 2 is not a whole number: "\\xc2\\xa02"'),
    ("\u20033".encode(), PROMPT,
     'the number of elements is not a whole number: "\\xe2\\x80\\x833"'),
    # An Arabic-Indic digit three is a digit to a person but not to the program.
    ("1 \u0663".encode(), PROMPT + FIRST_LINE, 'element 1 of 1 is not a whole number: "\\xd9\\xa3"'),
    (b"1 " + b"z" * 100, PROMPT + FIRST_LINE,
     'element 1 of 1 is not a whole number: "' + "z" * 32 + '..."'),
    # The cut counts what is shown, escapes included, and cuts none in two.
    (b"1 aaa" + b"\xff" * 9, PROMPT + FIRST_LINE,
     'element 1 of 1 is not a whole number: "aaa' + "\\xff" * 7 + '..."'),
    (b"1 " + b"a" * 28 + b"\xff", PROMPT + FIRST_LINE,
     'element 1 of 1 is not a whole number: "' + "a" * 28 + '\\xff"'),
    (b"1 " + b"a" * 28 + b"\xffb", PROMPT + FIRST_LINE,
     'element 1 of 1 is not a whole number: "' + "a" * 28 + '\\xff..."'),
    (b"1 " + b"a" * 31 + b'"', PROMPT + FIRST_LINE,
     'element 1 of 1 is not a whole number: "' + "a" * 31 + '..."'),
    (b"1 -" + b"a" * 31, PROMPT + FIRST_LINE,
     'element 1 of 1 is not a whole number: "-' + "a" * 31 + '"'),
    (b"1 -" + b"a" * 32, PROMPT + FIRST_LINE,
     'element 1 of 1 is not a whole number: "-' + "a" * 31 + '..."'),
    (b"3 2147483648", PROMPT + FIRST_LINE, f"element 1 of 3 is out of range {RANGE}"),
    # Out of range with room behind, the longest of them as long as what is
    # taken at once.
    (b"2 2147483648 1" + b" " * 16, PROMPT + FIRST_LINE,
     f"element 1 of 2 is out of range {RANGE}"),
    (b"2 1 -000002147483649 1" + b" " * 16, PROMPT + FIRST_LINE,
     f"element 2 of 2 is out of range {RANGE}"),
    (b"3 1 -2147483649", PROMPT + FIRST_LINE, f"element 2 of 3 is out of range {RANGE}"),
    (b"2 1 " + b"9" * 40, PROMPT + FIRST_LINE, f"element 2 of 2 is out of range {RANGE}"),
    (b"1 " + b"0" * 70_000 + b"2147483648", PROMPT + FIRST_LINE,
     f"element 1 of 1 is out of range {RANGE}"),
    (b"1 -21474836480", PROMPT + FIRST_LINE, f"element 1 of 1 is out of range {RANGE}"),
    # Past 2^64, where a 64-bit sum wraps to 1.
    (b"1 18446744073709551617", PROMPT + FIRST_LINE, f"element 1 of 1 is out of range {RANGE}"),
    # The bytes either side of white space and of the digits belong to neither.
    (b"1 \x085", PROMPT + FIRST_LINE, 'element 1 of 1 is not a whole number: "\\x085"'),
    (b"\x0e1", PROMPT, 'the number of elements is not a whole number: "\\x0e1"'),
    (b"1\x1f", PROMPT + FIRST_LINE, 'element 1 of 1 is not a whole number: "\\x1f"'),
    (b"1 !", PROMPT + FIRST_LINE, 'element 1 of 1 is not a whole number: "!"'),
    (b"1 /5", PROMPT + FIRST_LINE, 'element 1 of 1 is not a whole number: "/5"'),
    (b"2 1:2", PROMPT + FIRST_LINE, 'element 2 of 2 is not a whole number: ":2"'),
    (b"5\n1 2 3\n", PROMPT + FIRST_LINE, "input ended after 3 of 5 elements"),
    (b"1", PROMPT + FIRST_LINE, "input ended after 0 of 1 elements"),
    (b"2 1 \r\n", PROMPT + FIRST_LINE, "input ended after 1 of 2 elements"),
] + [
    # Where a number is to start, every byte that cannot start one: as the
    # count, as an element with room behind it to be taken at once, and after
    # a sign, with that room and without.
    row
    for index, (byte, shown) in enumerate(NOT_NUMBER_STARTS)
    for sign in [(b"-", b"+")[index % 2]]
    for row in [
        (byte + b" 1", PROMPT, f'the number of elements is not a whole number: "{shown}"'),
        (b"1 " + byte + b" " * 16, PROMPT + FIRST_LINE,
         f'element 1 of 1 is not a whole number: "{shown}"'),
        (b"2 7 " + sign + byte + b" " * (16 * (index // 2 % 2)), PROMPT + FIRST_LINE,
         f'element 2 of 2 is not a whole number: "{sign.decode()}{shown}"'),
    ]
]


class DialogueTest(unittest.TestCase):
    def test_good_input_is_sorted_and_printed(self):
        for stdin, numbers in GOOD:
            with self.subTest(stdin=stdin):
                result = run(stdin)
                self.assertEqual(result.stdout, sorted_output(numbers))
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.returncode, 0)

    def test_bad_input_ends_the_run_with_one_error_line(self):
        for stdin, stdout, message in BAD:
            with self.subTest(stdin=stdin):
                result = run(stdin)
                self.assertEqual(result.stdout, stdout)
                self.assertEqual(result.stderr, error_line(message))
                self.assertEqual(result.returncode, 1)

    def test_arguments_are_ignored(self):
        result = run(b"2 9 1", arguments=["--help", "9"])
        self.assertEqual((result.stdout, result.returncode), (sorted_output([1, 9]), 0))


if __name__ == "__main__":
    unittest.main()
