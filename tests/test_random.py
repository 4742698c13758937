# SPDX-License-Identifier: MIT
"""Seeded random lists through the program, against Python's own sort."""

import random

from harness import TestCase, main, run, sorted_output

INT_MIN, INT_MAX = -(2**31), 2**31 - 1
SEPARATORS = [b" ", b"\n", b"\t", b"\r\n", b"  \v", b"\f", b"\n\n"]


def random_list(rng):
    size = rng.choice([0, 1, 2, 3, 2000, rng.randint(0, 2000)])
    pick = rng.choice([
        lambda: rng.randint(-3, 3),  # many duplicates
        lambda: rng.randint(INT_MIN, INT_MAX),
        lambda: rng.choice([INT_MIN, INT_MAX, INT_MIN + 1, INT_MAX - 1, 0, -1]),
    ])
    numbers = [pick() for _ in range(size)]
    if rng.random() < 0.2:
        numbers.sort(reverse=rng.random() < 0.5)
    return numbers


class RandomListTest(TestCase):
    def test_random_lists_come_out_sorted(self):
        for seed in range(120):
            rng = random.Random(seed)
            numbers = random_list(rng)
            tokens = [b"%d" % n for n in [len(numbers)] + numbers]
            stdin = b"".join(token + rng.choice(SEPARATORS) for token in tokens)
            with self.subTest(seed=seed, size=len(numbers)):
                result = run(stdin)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, sorted_output(numbers))

    def test_a_long_list_comes_out_whole(self):
        # Far more output than one buffer holds, with numbers of every length.
        rng = random.Random(7)
        numbers = sorted(rng.choice([INT_MIN, INT_MAX, rng.randint(INT_MIN, INT_MAX),
                                     rng.randint(-99, 99)]) for _ in range(60_000))
        result = run(b"%d\n" % len(numbers) + b"\n".join(b"%d" % n for n in numbers))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, sorted_output(numbers))


if __name__ == "__main__":
    main()
