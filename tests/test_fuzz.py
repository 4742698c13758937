# SPDX-License-Identifier: MIT
"""A seeded differential test: random inputs, good and bad, through the program
and through a model of the dialogue written here from its rules, compared byte
for byte.

INSERTIONSORT_FUZZ_SEED and INSERTIONSORT_FUZZ_CASES choose other cases.
"""

import concurrent.futures
import os
import random
import re
import sys
import time
import unittest

from harness import FIRST_LINE, PROMPT, WORKERS, run, sorted_output

INT_MIN, INT_MAX = -(2**31), 2**31 - 1
SEED = int(os.environ.get("INSERTIONSORT_FUZZ_SEED", "20261222"))
CASES = int(os.environ.get("INSERTIONSORT_FUZZ_CASES", "600"))

WHITE_SPACE = b" \t\n\v\f\r"
NUMBER = re.compile(rb"[+-]?[0-9]+")


def model(stdin):
    """What the program must do with `stdin`: (standard output, exit status)."""
    position = 0

    def read():
        nonlocal position
        while position < len(stdin) and stdin[position] in WHITE_SPACE:
            position += 1
        match = NUMBER.match(stdin, position)
        if not match or not INT_MIN <= int(match.group()) <= INT_MAX:
            return None
        position = match.end()
        return int(match.group())

    count = read()
    if count is None:
        return PROMPT, 1
    numbers = []
    for _ in range(count):
        number = read()
        if number is None:
            return PROMPT + FIRST_LINE, 1
        numbers.append(number)
    return sorted_output(numbers), 0


def number_token(rng):
    digits = rng.choice([
        lambda: str(rng.randint(0, 9)),
        lambda: str(rng.randint(0, 10**rng.randint(1, 12))),
        lambda: str(rng.choice([INT_MAX, INT_MAX + 1, -INT_MIN, -INT_MIN + 1, 10**10, 99999999999])),
        lambda: "0" * rng.randint(1, 30) + str(rng.randint(0, INT_MAX)),
    ])()
    return (rng.choice(["", "", "", "-", "+"]) + digits).encode()


JUNK = [b"abc", b"x", b"-", b"+", b"+-3", b"--1", b"0x1f", b"3.5", b".5", b"\x00", b"\xff\xfe",
        "\u0663".encode(), "\uff17".encode(), b"1e5", b"\x1b[2J"]


def token(rng, junk_rate):
    roll = rng.random()
    if roll < junk_rate:
        return rng.choice(JUNK)
    if roll < 2 * junk_rate:
        return number_token(rng) + rng.choice(JUNK)  # junk glued to a number
    return number_token(rng)


def separator(rng):
    return rng.choice([b" ", b" ", b"\n", b"\r\n", b"\t", b"\v", b"\f", b"  \n\t", b"\r"])


def case(seed):
    rng = random.Random(seed)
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


class DifferentialTest(unittest.TestCase):
    def test_program_agrees_with_the_model(self):
        started = time.monotonic()
        seeds = range(SEED, SEED + CASES)
        inputs = [case(seed) for seed in seeds]
        with concurrent.futures.ThreadPoolExecutor(max_workers=WORKERS) as pool:
            results = list(pool.map(run, inputs))
        for seed, stdin, result in zip(seeds, inputs, results):
            stdout, status = model(stdin)
            failure = f"seed {seed}, input {stdin!r}"
            self.assertEqual(result.stdout, stdout, failure)
            self.assertEqual(result.returncode, status, failure)
            self.assertEqual(len(result.stderr.splitlines()), status, failure)
            if status:
                self.assertTrue(result.stderr.startswith(b"insertionSort: "), failure)
        print(f"\n{CASES} cases from seed {SEED} in {time.monotonic() - started:.1f} s",
              file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
