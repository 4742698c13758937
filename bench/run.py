#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times build/insertionSort on generated inputs and prints a Markdown table.

Each row is the median of five runs: wall time, numbers per second and peak
resident memory (from GNU time). Presorted rows also time `sort -n` on the same
numbers, one a line; random rows also time the textbook insertion sort built the
same way (bench/plain_insertion_sort.cpp). The inputs live in bench/data/,
which git ignores, and are removed afterwards unless --keep is given.

    python3 bench/run.py [--build DIR] [--runs N] [--quick] [--keep]
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

INT_MIN, INT_MAX = -(2**31), 2**31 - 1
MiB = 1024 * 1024
HERE = os.path.dirname(os.path.abspath(__file__))


def generate(kind, count, rng):
    """The numbers of one input, in input order."""
    if kind in ("presorted", "descending"):
        # A rising walk, so that ten million numbers need no sort to make.
        step, value, numbers = 2**31 // count, INT_MIN, []
        for _ in range(count):
            value += rng.randrange(step + 1)
            numbers.append(value)
        return numbers[::-1] if kind == "descending" else numbers
    if kind == "random":
        return [rng.randint(INT_MIN, INT_MAX) for _ in range(count)]
    return [rng.randrange(10) for _ in range(count)]  # few distinct values


def write_inputs(folder, kind, count, rng):
    numbers = generate(kind, count, rng)
    dialogue = os.path.join(folder, f"{kind}-{count}.txt")
    with open(dialogue, "w") as out:
        out.write(f"{count}\n")
        out.write("\n".join(map(str, numbers)))
        out.write("\n")
    lines = os.path.join(folder, f"{kind}-{count}.lines")
    with open(lines, "w") as out:
        out.write("\n".join(map(str, numbers)))
        out.write("\n")
    return dialogue, lines


def measure(commands, stdin_path, runs):
    """Median wall seconds and largest peak resident bytes of each command over
    `runs` runs, taken in turns so that a busy spell of the machine hits them alike."""
    times = [[] for _ in commands]
    peaks = [[] for _ in commands]
    with tempfile.NamedTemporaryFile(mode="r") as report:
        for _ in range(runs):
            for index, command in enumerate(commands):
                with open(stdin_path, "rb") as stdin:
                    start = time.perf_counter()
                    # GNU time forks the command from a small process, so its peak is the
                    # command's own.
                    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command,
                                   stdin=stdin, stdout=subprocess.DEVNULL, check=True)
                    times[index].append(time.perf_counter() - start)
                report.seek(0)
                peaks[index].append(int(report.read().split()[-1]) * 1024)
    return [(statistics.median(t), max(p)) for t, p in zip(times, peaks)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--quick", action="store_true", help="sizes ten times smaller")
    parser.add_argument("--keep", action="store_true", help="keep bench/data/")
    args = parser.parse_args()
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("bench: needs GNU time at /usr/bin/time (Debian package time)")

    subprocess.run(["cmake", "-S", os.path.join(HERE, ".."), "-B", args.build], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", args.build, "--target", "insertionSort",
                    "plainInsertionSort"], check=True, stdout=subprocess.DEVNULL)
    program = [os.path.join(args.build, "insertionSort")]
    plain = [os.path.join(args.build, "plainInsertionSort")]
    scale = 10 if args.quick else 1
    linear = [n // scale for n in (1_250_000, 2_500_000, 5_000_000, 10_000_000)]
    quadratic = [n // scale for n in (12_500, 25_000, 50_000, 100_000)]
    plan = [("presorted", linear), ("random", quadratic), ("descending", quadratic),
            ("few distinct", quadratic)]

    folder = os.path.join(HERE, "data")
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20261222)
    print("| input | numbers | median s | numbers/s | peak MiB | time vs half as many "
          "| yardstick | yardstick s | time / yardstick |")
    print("| --- | ---: | ---: | ---: | ---: | ---: | --- | ---: | ---: |")
    try:
        for kind, sizes in plan:
            previous = None
            for count in sizes:
                dialogue, lines = write_inputs(folder, kind, count, rng)
                yardstick = {"presorted": ("sort -n", ["sort", "-n", lines]),
                             "random": ("plain loop", plain)}.get(kind)
                commands = [program] + ([yardstick[1]] if yardstick else [])
                (seconds, peak), *others = measure(commands, dialogue, args.runs)
                growth = f"{seconds / previous:.2f}x" if previous else ""
                previous = seconds
                extra = ["", "", ""]
                if yardstick:
                    other = others[0][0]
                    extra = [f"`{yardstick[0]}`", f"{other:.3f}", f"{seconds / other:.2f}"]
                print(f"| {kind} | {count:,} | {seconds:.3f} | {count / seconds:,.0f} | "
                      f"{peak / MiB:.1f} | {growth} | " + " | ".join(extra) + " |", flush=True)
                if not args.keep:
                    os.remove(dialogue)
                    os.remove(lines)
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
