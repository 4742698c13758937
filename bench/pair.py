#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times two programs in turns on one input and prints the median ratio.

    python3 bench/pair.py [--cpu N] [--pairs N] INPUT PROGRAM_A PROGRAM_B

Runs A and B in turns, A B A B, each with INPUT as its standard input and its
output thrown away, on processor N alone, after five pairs that are not
counted. Each pair gives A's time over B's, so that a spell in which the
machine is slower, as a shared one often is, slows both sides of the ratios it
touches; the median of the ratios is printed, for wall time and for processor
time, with the quartiles. Wall time is taken from just before the start of
each run to just after it is reaped, so a short input measures start-up.
"""

import argparse
import os
import statistics
import sys
import time


def timed(program, input_path):
    """One run of program on input_path: (wall seconds, processor seconds)."""
    stdin = os.open(input_path, os.O_RDONLY)
    null = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(program, [program], {}, file_actions=[
            (os.POSIX_SPAWN_DUP2, stdin, 0), (os.POSIX_SPAWN_DUP2, null, 1),
            (os.POSIX_SPAWN_DUP2, null, 2)])
        _, status, usage = os.wait4(pid, 0)
        wall = time.perf_counter() - start
    finally:
        os.close(stdin)
        os.close(null)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"pair: {program} on {input_path} ended with status "
                 f"{os.waitstatus_to_exitcode(status)}")
    return wall, usage.ru_utime + usage.ru_stime


def summary(ratios):
    first, median, third = statistics.quantiles(ratios, n=4)
    return f"{median:.3f} (quartiles {first:.3f} to {third:.3f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cpu", type=int, help="run both on this processor alone")
    parser.add_argument("--pairs", type=int, default=101)
    parser.add_argument("input")
    parser.add_argument("a")
    parser.add_argument("b")
    args = parser.parse_args()
    if args.pairs < 2:
        parser.error("--pairs must be at least 2")
    if args.cpu is not None:
        try:
            os.sched_setaffinity(0, {args.cpu})
        except OSError as error:
            parser.error(f"--cpu {args.cpu}: {error.strerror}")
    programs = [os.path.abspath(program) for program in (args.a, args.b)]
    for _ in range(5):
        for program in programs:
            timed(program, args.input)
    walls, processors = [], []
    for _ in range(args.pairs):
        (wall_a, processor_a), (wall_b, processor_b) = (timed(p, args.input) for p in programs)
        walls.append(wall_a / wall_b)
        if processor_b > 0:
            processors.append(processor_a / processor_b)
    print(f"{args.a} against {args.b} on {args.input}, {args.pairs} pairs")
    print(f"wall time: {summary(walls)}")
    if len(processors) >= 2:
        print(f"processor time: {summary(processors)}")


if __name__ == "__main__":
    main()
