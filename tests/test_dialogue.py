# SPDX-License-Identifier: MIT
"""The dialogue byte for byte: good input, with the white space and signs that
`std::cin >> value` accepts for an int, and every kind of bad input."""

from harness import (EMULATED, FIRST_LINE, PROMPT, RANGE, WINDOWS, TestCase, buffer_sizes,
                     error_line, main, run, sorted_output)

INT_MAX = 2**31 - 1
INT_MIN = -(2**31)
EDGES = [INT_MIN, INT_MAX] + [sign * (10**power + step) for power in range(10)
                              for step in (-1, 0, 1) for sign in (1, -1)]
LONG = [(width, n) for width in range(12, 42, 3) for n in (0, 7, -65536, INT_MAX, INT_MIN)]
# The bytes that end a number in the rows below: 16 chosen bytes, at the edges
# of what the digit tests compute. The fast paths' test checks the digit tests on
# every byte; these rows check that the whole program stops at each of these.
# The fast path tests eight bytes at once as byte ^ '0', a digit if below 10,
# by adding 6 to each and looking at the upper four bits.
NUMBER_ENDS = [
    b" ", b"\t", b"\n", b"\v", b"\f", b"\r",  # all six white-space bytes
    b"-", b"+",  # both signs
    b"/", b":",  # either side of the digits, 0x30 to 0x39
    b"\xb0", b"\xb9",  # '0' and '9' with the top bit set, digits to a test that drops it
    b"\xca", b"\xcf",  # the first and last b for which (b ^ '0') + 6 carries past 0xff
    b"\xfa", b"\xff",  # the first and last b for which b + 6 carries, as without the xor
]
# The bytes that cannot start a number, used where one should start, each with
# the way the error line shows it: 19 chosen bytes, neither white space nor a
# sign nor a digit, at the edges of those classes and of what the white-space,
# digit and escape tests compute.
NOT_NUMBER_STARTS = [
    (b"\x00", "\\x00"),  # the least byte
    (b"\x05", "\\x05"),  # a digit's value as it is, for a test that does not take '0' off
    (b"\x08", "\\x08"), (b"\x0e", "\\x0e"),  # either side of \t to \r, 0x09 to 0x0d
    (b"\x1f", "\\x1f"), (b"!", "!"),  # either side of the space, 0x20
    (b"/", "/"), (b":", ":"),  # either side of the digits
    # 63, 64 and 65: isSpace looks a byte up in a 64-bit word with one bit for
    # each white-space byte, which has no bit 64 or above.
    (b"?", "?"), (b"@", "@"), (b"A", "A"),
    (b"\x7f", "\\x7f"),  # DEL, the first byte past printable ASCII, so escaped
    (b"\xb0", "\\xb0"), (b"\xb9", "\\xb9"),  # '0' and '9' with the top bit set
    (b"\xca", "\\xca"), (b"\xcf", "\\xcf"),  # the ends of the bytes that carry, as above
    (b"\xd5", "\\xd5"),  # 0xd5 + '0' is 5 modulo 256, for a test that adds '0' instead
    (b"\xfa", "\\xfa"), (b"\xff", "\\xff"),  # the ends of those that carry without the xor
]
# Under wine each run starts a new Windows process, many times slower. The
# reading and the sort are the same code on every platform, and native and
# qemu-user builds run every row, so a Windows build runs every third row that
# the loops below generate, and every row written out by hand.
GENERATED_STRIDE = 3 if WINDOWS and EMULATED else 1
# The output is written in pieces of as many of the longest numbers as its
# buffer holds.
SIZES = buffer_sizes()
PIECE_OF_LONGEST = SIZES["outputBufferSize"] // SIZES["maxNumberWidth"]


def sort_cases():
    """Lists that take the sort's scan (four elements a step, then one at a
    time) through its edges at every count up to 17, so at every remainder of
    the step."""
    for count in range(18):
        yield list(range(count))
        yield list(range(count, 0, -1))
        yield [5] * count
        yield [count % 3 - 1] * (count // 2) + [-7] * (count - count // 2)
    # A key after `at` sorted numbers that moves past `shifted` of them: the
    # scan stops at every place in a step, or runs off the front.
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
    # Tokens after the last element are left unread, junk included.
    (b"2\n5 8 99\n", [5, 8]),
    (b"2\n5 8 junk\n", [5, 8]),
    # A number ends where its digits end; what follows is the next token.
    (b"1 12abc", [12]),
    (b"2\n5-3\n", [-3, 5]),
    # Eight digits or more, which the fast path reads at once, with a number
    # right behind them.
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
    # 11 digits or more, made up with leading zeros.
    (b"%d " % len(LONG) + b" ".join(b"%+0*d" % (width, n) for width, n in LONG),
     [n for _, n in LONG]),
    # Output buffers filled to their last byte with the longest number.
    (b"%d " % (2 * PIECE_OF_LONGEST) + b"-2147483648 " * (2 * PIECE_OF_LONGEST),
     [INT_MIN] * (2 * PIECE_OF_LONGEST)),
] + [
    # A number ended by each byte of NUMBER_ENDS at each place in the sixteen
    # bytes the fast path reads at once and just past them, with no sign, '-'
    # and '+' in turn, both with room behind it for all sixteen bytes and with
    # the input ending there.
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
    # The cut counts the characters shown, escapes included, and never splits
    # an escape.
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
    # Out of range with room behind for the fast path, the longest of them as
    # long as the bytes it reads at once.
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
    # Each byte of NOT_NUMBER_STARTS where a number should start: as the count,
    # as an element with room behind it for the fast path, and after a sign,
    # '-' and '+' in turn, with that room and without.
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


class DialogueTest(TestCase):
    def test_good_input_is_sorted_and_printed(self):
        for stdin, numbers in GOOD:
            with self.subTest(stdin=stdin):
                result = run(stdin)
                self.assertEqual(result.stdout, sorted_output(numbers))
                self.assertEqual(result.stderr, b"")
                self.assertEqual(result.returncode, 0)

    def test_bad_input_exits_with_one_error_line(self):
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
    main()
