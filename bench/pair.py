#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times two programs in turns on one input and prints the median ratio.

    python3 bench/pair.py [--cpu N] [--pairs N] [--env-a NAME=VALUE] [--env-b NAME=VALUE]
                          INPUT PROGRAM_A PROGRAM_B

Runs A and B in turns, A B A B, each with INPUT as its standard input and its
output thrown away, on processor N alone, after five pairs that are not
counted. Each pair gives A's time over B's, so that a spell in which the
machine is slower, as a shared one often is, slows both sides of the ratios it
touches; the median of the ratios is printed, for wall time and for processor
time, with the quartiles. Wall time is taken from just before the start of
each run to just after it is reaped, so a short input measures start-up.

Each program runs with an empty environment, so that the size of the
caller's takes nothing from either; --env-a and --env-b give A or B one
variable, and may be given more than once. On x86-64 Linux,
--env-a GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F makes A sort with its AVX2
scan, and -AVX512F,-AVX2 with its plain one.
"""

import argparse
import os
import statistics
import sys
import time


def timed(program, input_path, environment):
    """One run of program on input_path with `environment`, a dict: (wall seconds,
    processor seconds)."""
    stdin = os.open(input_path, os.O_RDONLY)
    null = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.perf_counter()
        pid = os.posix_spawn(program, [program], environment, file_actions=[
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
    for side in ("a", "b"):
        parser.add_argument(f"--env-{side}", action="append", default=[], metavar="NAME=VALUE",
                            help=f"a variable of {side.upper()}'s environment")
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
    environments = []
    for variables in (args.env_a, args.env_b):
        if any("=" not in variable for variable in variables):
            parser.error("--env-a and --env-b take NAME=VALUE")
        environments.append(dict(variable.split("=", 1) for variable in variables))
    runs = list(zip((os.path.abspath(program) for program in (args.a, args.b)), environments))
    for _ in range(5):
        for program, environment in runs:
            timed(program, args.input, environment)
    walls, processors = [], []
    for _ in range(args.pairs):
        (wall_a, processor_a), (wall_b, processor_b) = (
            timed(program, args.input, environment) for program, environment in runs)
        walls.append(wall_a / wall_b)
        if processor_b > 0:
            processors.append(processor_a / processor_b)
    named = [" ".join([*variables, program]) for variables, program in
             ((args.env_a, args.a), (args.env_b, args.b))]
    print(f"{named[0]} against {named[1]} on {args.input}, {args.pairs} pairs")
    print(f"wall time: {summary(walls)}")
    if len(processors) >= 2:
        print(f"processor time: {summary(processors)}")


if __name__ == "__main__":
    main()
