# SPDX-License-Identifier: MIT
"""A seeded differential test: random inputs, good and bad, through the program
and through a model of the dialogue written here from its rules, compared byte
for byte: standard output, the error line and the exit status. A few inputs
are several times longer than one read of the program's.

INSERTIONSORT_FUZZ_SEED and INSERTIONSORT_FUZZ_CASES choose other cases.
"""

import concurrent.futures
import fcntl
import os
import random
import re
import sys
import tempfile
import time

from harness import (FIRST_LINE, PROMPT, RANGE, WORKERS, TestCase, error_line, excerpt, main,
                     own_lines, run, sorted_output, started_nothing)

INT_MIN, INT_MAX = -(2**31), 2**31 - 1
SEED = int(os.environ.get("INSERTIONSORT_FUZZ_SEED", "20261222"))
CASES = int(os.environ.get("INSERTIONSORT_FUZZ_CASES", "600"))
KiB = 1024

WHITE_SPACE = b" \t\n\v\f\r"
NUMBER = re.compile(rb"[+-]?[0-9]+")
WORD = re.compile(rb"[^ \t\n\v\f\r]*")
SHOWN_LENGTH = 32


class Failure(Exception):
    """The program exits here, with this message on standard error."""


def quoted(word):
    """A bad word as an error line shows it: printable ASCII as it is, " and \\
    after a backslash, any other byte as \\xNN, cut before the first byte whose
    form no longer fits in 32 characters, with ... after the cut."""
    shown = ""
    for byte in word:
        form = ("\\" + chr(byte) if byte in b'"\\' else chr(byte) if 0x20 < byte < 0x7f
                else f"\\x{byte:02x}")
        if len(shown) + len(form) > SHOWN_LENGTH:
            return f'"{shown}..."'
        shown += form
    return f'"{shown}"'


def model(stdin):
    """What the program must do with `stdin`, all of which has arrived before it
    reads: (standard output, exit status, standard error)."""
    position = 0

    def read(subject, ended):
        nonlocal position
        while position < len(stdin) and stdin[position] in WHITE_SPACE:
            position += 1
        if position == len(stdin):
            raise Failure(ended)
        match = NUMBER.match(stdin, position)
        if not match:
            word = WORD.match(stdin, position).group()
            raise Failure(f"{subject} is not a whole number: {quoted(word)}")
        position = match.end()
        if not INT_MIN <= int(match.group()) <= INT_MAX:
            raise Failure(f"{subject} is out of range {RANGE}")
        return int(match.group())

    try:
        count = read("the number of elements", "input ended before the number of elements")
    except Failure as failure:
        return PROMPT, 1, error_line(str(failure))
    numbers = []
    try:
        for k in range(1, count + 1):
            numbers.append(read(f"element {k} of {count}",
                                f"input ended after {k - 1} of {count} elements"))
    except Failure as failure:
        return PROMPT + FIRST_LINE, 1, error_line(str(failure))
    return sorted_output(numbers), 0, b""


def number_token(rng):
    digits = rng.choice([
        lambda: str(rng.randint(0, 9)),
        lambda: str(rng.randint(0, 10**rng.randint(1, 12))),
        lambda: str(rng.choice([INT_MAX, INT_MAX + 1, -INT_MIN, -INT_MIN + 1, 10**10, 99999999999])),
        lambda: "0" * rng.randint(1, 30) + str(rng.randint(0, INT_MAX)),
    ])()
    return (rng.choice(["", "", "", "-", "+"]) + digits).encode()


JUNK = [b"abc", b"x", b"-", b"+", b"+-3", b"--1", b"0x1f", b"3.5", b".5", b"\x00", b"\xff\xfe",
        "\u0663".encode(), "\uff17".encode(), b"1e5", b"\x1b[2J",
        # Words about as long as an error line shows, escapes counted.
        b"z" * 40, b"-" + b"q" * 31, b"a" * 31 + b"\\", b'"' * 17, b"\x7f" * 8, b"\xe9t\xe9" * 6]


def token(rng, junk_rate):
    roll = rng.random()
    if roll < junk_rate:
        return rng.choice(JUNK)
    if roll < 2 * junk_rate:
        return number_token(rng) + rng.choice(JUNK)  # junk glued to a number
    return number_token(rng)


def separator(rng):
    return rng.choice([b" ", b" ", b"\n", b"\r\n", b"\t", b"\v", b"\f", b"  \n\t", b"\r"])


def in_range_token(rng):
    number = rng.choice([rng.randint(INT_MIN, INT_MAX), rng.randint(-999, 999)])
    return rng.choice([b"%d", b"%d", b"%d", b"%+d", b"%011d"]) % number


def long_case(rng):
    """An input of 70 to 220 KiB, so that numbers, bad words and long runs of
    white space fall across the ends of reads wherever the sizes put them."""
    target = rng.randint(70 * KiB, 200 * KiB)
    body, size = [], 0
    while size < target:
        piece = in_range_token(rng) + separator(rng)
        if rng.random() < 0.005:
            piece += bytes([rng.choice(WHITE_SPACE)]) * rng.randint(1, 20 * KiB)
        body.append(piece)
        size += len(piece)
    # Half of them hold one bad token, most likely past the first read.
    if rng.random() < 0.5:
        body.insert(rng.randrange(len(body) // 3, len(body)), token(rng, 0.5) + separator(rng))
    # Too few elements for the count, as many, or one left over.
    count = len(body) + rng.choice([1, 0, 0, -1])
    return b"%d\n" % count + b"".join(body)


def case(seed):
    rng = random.Random(seed)
    if seed % 45 == 0:
        return long_case(rng)
    junk_rate = rng.choice([0, 0, 0.002, 0.02, 0.1])
    count = rng.choice([rng.randint(-5, 3), rng.randint(0, 300), rng.randint(-300, 300)])
    if rng.random() < 0.1:
        head = token(rng, 0.5)
    else:
        head = (rng.choice(["", "+", "0"]) + str(count)).encode() if count >= 0 else b"%d" % count
    body_length = max(0, count + rng.choice([0, 0, 0, -1, -rng.randint(1, 10), 1, rng.randint(1, 5)]))
    tokens = [head] + [token(rng, junk_rate) for _ in range(body_length)]
    stdin = rng.choice([b"", b"", b"\n", b" \r\n"]) + b"".join(t + separator(rng) for t in tokens)
    if rng.random() < 0.3:
        stdin = stdin.rstrip(WHITE_SPACE)  # the input ends right after the last token
    return stdin


def given_whole(stdin, seed):
    """`stdin` as an open source that holds all of it before the run starts, so
    that a bad word is quoted whole wherever the reads end: a regular file for
    odd seeds, a pipe large enough to hold it, its writer closed, for even ones."""
    if seed % 2 == 0:
        read_end, write_end = os.pipe()
        try:
            # Room for all of it, so that the write needs no reader; where a
            # pipe may not be so large, a file does instead.
            fcntl.fcntl(write_end, getattr(fcntl, "F_SETPIPE_SZ", 1031),
                        max(len(stdin), 4096))
            os.write(write_end, stdin)
            return os.fdopen(read_end, "rb")
        except OSError:
            os.close(read_end)
        finally:
            os.close(write_end)
    source = tempfile.TemporaryFile()
    source.write(stdin)
    source.seek(0)
    return source


def run_given_whole(seed_and_input):
    seed, stdin = seed_and_input
    with given_whole(stdin, seed) as source:
        result = run(source)
        given_again = source.seekable()
    # run gives a file again itself; a pipe is made afresh here.
    if not given_again and started_nothing(result.stdout, result.stderr):
        with given_whole(stdin, seed) as source:
            result = run(source)
    return result


class DifferentialTest(TestCase):
    def test_program_agrees_with_the_model(self):
        started = time.monotonic()
        seeds = range(SEED, SEED + CASES)
        inputs = [case(seed) for seed in seeds]
        with concurrent.futures.ThreadPoolExecutor(max_workers=WORKERS) as pool:
            results = list(pool.map(run_given_whole, zip(seeds, inputs)))
        for seed, stdin, result in zip(seeds, inputs, results):
            stdout, status, stderr = model(stdin)
            # The seed gives the input again; its start names it here.
            failure = f"seed {seed}, input {excerpt(stdin)}, {len(stdin)} bytes"
            self.assertEqual(own_lines(result.stderr), stderr, failure)
            self.assertEqual(result.returncode, status, failure)
            self.assertEqual(result.stdout, stdout, failure)
        print(f"\n{CASES} cases from seed {SEED} in {time.monotonic() - started:.1f} s",
              file=sys.stderr)


if __name__ == "__main__":
    main()
