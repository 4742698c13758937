#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Shows that the sort's plain scan runs as fast as the textbook loop wherever its code lands.

Compiles the program and the textbook loop (bench/plain_insertion_sort.cpp) as
the CMake build in --build does, links the program behind a padding object of
0, 8, 16 and so on to 56 bytes, which moves the code after it as any unrelated
code in front of it would, and times each build on the same random input in
turns with the textbook loop. For each it prints where the loop of the plain
scan, four elements a step, landed in insertionSortPlain, into which the
compiler inlines it, how many 64-byte fetch blocks it takes against the
fewest its length needs, and its median time against the textbook loop's.
Exits 1 when one is slower than --limit times the textbook loop.

Every build is timed with GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F,-AVX2 in
its environment, the textbook loop's too, so that the program runs the plain
scan rather than the widest the processor has; the timing exits 2 where the
build's insertionSortFastPaths says the program would still run another. The
AVX2 and AVX-512 scans, functions of their own, are neither found nor judged:
the rule was measured on the plain scan's loop, not on theirs, and their
speed is for bench/run.py to show.

    python3 bench/layout.py [--build DIR] [--count N] [--runs N] [--limit R]
                            [--layout-flags FLAGS] [--placement-only] [--cpu N]

--placement-only times nothing and fails when the scan loop takes more fetch
blocks than its length needs at some offset: a check of the layout rule that a
busy machine cannot upset.

The rule is judged for x86-64 code from GNU or Clang, as it pads with x86
no-ops, counts x86-64's fetch blocks and finds the loop as those compilers lay
it out. For any other build, such as a cross-build for aarch64,
--placement-only says in one line why it did not judge and exits 0, and the
timing exits 2. A --build folder of another source tree, or one of other files
than a build's, is refused with status 2.

--layout-flags replaces the build's -falign-* flags, to see what they are for:
--layout-flags=-falign-loops=32 shows the layout of an earlier rule, made for
a loop of one element a step.
"""

import argparse
import json
import os
import random
import re
import shlex
import subprocess
import sys
import tempfile

import run as bench

SOURCES = {"program": "src/insertionSort.cpp", "textbook": "bench/plain_insertion_sort.cpp"}
# The program's insertionSortPlain, local to its source but in its symbol table.
SORT_SYMBOL = "_ZN12_GLOBAL__N_118insertionSortPlainEPii"
OFFSETS = tuple(range(0, 64, 8))
FETCH_BLOCK = 64
ELEMENTS_PER_STEP = 4  # of the scan loop
# Takes the wider scans away, so that the program runs the plain one.
PLAIN_SCAN = {"GLIBC_TUNABLES": dict(bench.SCANS)["plain"]}
BRANCH = re.compile(r"^\s*([0-9a-f]+):\s+(\S+)\s+([0-9a-f]+) <")
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):")
KNOWN_COMPILERS = ("GNU", "Clang")
# ELF's numbers of the machines a build is likely made for.
MACHINES = {3: "i386", 20: "ppc", 21: "ppc64", 22: "s390x", 40: "arm", 62: "x86-64",
            183: "aarch64", 243: "riscv"}


def compile_commands(build, layout_flags):
    """The compiler command of each source, from the build's compile_commands.json."""
    with open(os.path.join(build, "compile_commands.json")) as listing:
        entries = json.load(listing)
    commands = {}
    for name, source in SOURCES.items():
        entry = next(e for e in entries if e["file"].endswith(source))
        words = shlex.split(entry["command"])
        if layout_flags is not None:
            words = [w for w in words if not w.startswith("-falign-")]
            words[1:1] = shlex.split(layout_flags)
        output = words.index("-o")
        commands[name] = (entry["directory"], words[:output] + words[output + 2:])
    return commands


def build_variants(build, folder, layout_flags):
    """Builds the textbook loop and the program behind each padding; returns
    {label: executable}."""
    commands = compile_commands(build, layout_flags)
    compiler = commands["program"][1][0]
    objects = {}
    for name, (directory, words) in commands.items():
        objects[name] = os.path.join(folder, f"{name}.o")
        subprocess.run(words + ["-o", objects[name]], cwd=directory, check=True)
    executables = {"textbook loop": os.path.join(folder, "textbook")}
    subprocess.run([compiler, objects["textbook"], "-o", executables["textbook loop"]],
                   check=True)
    for offset in OFFSETS:
        padding = os.path.join(folder, f"padding-{offset}")
        with open(padding + ".s", "w") as source:
            source.write('\t.section .note.GNU-stack,"",@progbits\n\t.text\n'
                         + (f"\t.skip {offset}, 0x90\n" if offset else ""))
        subprocess.run([compiler, "-c", padding + ".s", "-o", padding + ".o"], check=True)
        executable = os.path.join(folder, f"program-{offset}")
        # The padding goes first, so that the program's code follows it.
        subprocess.run([compiler, padding + ".o", objects["program"], "-o", executable],
                       check=True)
        executables[f"moved by {offset}"] = executable
    return executables


def scan_loop(executable, symbol):
    """(start, length) of the plain scan's loop, four elements a step, in the
    function `symbol`, insertionSortPlain, where the plain scan is inlined:
    the shortest stretch that a conditional branch back closes with at least
    four conditional branches out of it, one for each element that can stop
    the scan. Clang's scan of the last few elements one
    at a time is shorter, with one way out, and a branch back to the top of
    the pass from inside the scan closes a longer stretch of fewer ways out."""
    listing = subprocess.run(["objdump", "-d", "--no-show-raw-insn", executable],
                             capture_output=True, text=True, check=True).stdout
    body = listing.split(f"<{symbol}>:\n", 1)[1].split("\n\n", 1)[0].splitlines()
    addresses = [int(m.group(1), 16) for m in map(INSTRUCTION.match, body) if m]
    branches = []  # (address, target, address of the next instruction)
    for index, line in enumerate(body):
        branch = BRANCH.match(line)
        if branch and branch.group(2).startswith("j") and branch.group(2) != "jmp":
            branches.append((int(branch.group(1), 16), int(branch.group(3), 16),
                             addresses[index + 1]))
    found = []
    for at, top, end in branches:
        if top <= at:
            ways_out = sum(1 for inside, target, _ in branches
                           if top <= inside < end and not top <= target < end)
            if ways_out >= ELEMENTS_PER_STEP:
                found.append((top, end - top))
    if not found:
        sys.exit(f"layout: {symbol} has no loop with {ELEMENTS_PER_STEP} ways out, as the scan "
                 f"of {ELEMENTS_PER_STEP} elements a step has")
    return min(found, key=lambda loop: loop[1])


def fetch_blocks(loop):
    """How many fetch blocks the loop takes, and the fewest its length needs."""
    start, length = loop
    return (start + length - 1) // FETCH_BLOCK - start // FETCH_BLOCK + 1, -(-length // FETCH_BLOCK)


def spills(loop):
    taken, fewest = fetch_blocks(loop)
    return taken > fewest


def blocks(loop):
    taken, fewest = fetch_blocks(loop)
    return f"{taken} ({fewest})"


def where(loop):
    """The loop as its start mod a fetch block + its length in bytes."""
    start, length = loop
    return f"{start % FETCH_BLOCK} + {length}"


def machine_of(executable):
    """The machine an ELF executable's code is for, or None for a file of
    another format, such as a Windows program."""
    with open(executable, "rb") as program:
        header = program.read(20)
    if len(header) < 20 or header[:4] != b"\x7fELF":
        return None
    number = int.from_bytes(header[18:20], "big" if header[5] == 2 else "little")
    return MACHINES.get(number, f"ELF machine {number}")


def unjudged(build):
    """(what was built, why its layout cannot be judged), or None where it can.
    The machine is read from the program built, as compiler flags can change it."""
    program = os.path.join(build, "insertionSort")
    if not os.path.exists(program):
        program += ".exe"
    compiler, version = bench.compiler_of(build) or ("an unknown compiler", "")
    machine = machine_of(program)
    built = f"{os.path.relpath(program)}, {compiler} {version}".rstrip()
    if machine is None:
        return built, "it is no ELF program, and the padding linked in front of it is ELF"
    built += f" for {machine}"
    if machine != "x86-64":
        return built, "the padding is x86 no-ops and the fetch blocks counted are x86-64's"
    if compiler not in KNOWN_COMPILERS:
        return built, (f"the scan loop is found as {' and '.join(KNOWN_COMPILERS)} lay it "
                       f"out, and {compiler} is neither")
    return None


def check_plain_scan(build):
    """Exits with status 2 and one line unless the program runs the plain scan
    with PLAIN_SCAN in its environment, as the build's fast paths' test tells."""
    fast_paths = os.path.join(build, "tests", "insertionSortFastPaths")
    answer = subprocess.run([fast_paths, "scan", "plain"], capture_output=True, text=True,
                            env=dict(os.environ, **PLAIN_SCAN))
    if answer.returncode != 0:
        said = (answer.stdout or answer.stderr).strip() or f"status {answer.returncode}"
        print(f"layout: not timed: with GLIBC_TUNABLES={PLAIN_SCAN['GLIBC_TUNABLES']} the "
              f"program would not run the plain scan ({fast_paths}: {said})", file=sys.stderr)
        sys.exit(2)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(bench.HERE, "..", "build"))
    parser.add_argument("--count", type=int, default=100_000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--limit", type=float, default=1.05)
    parser.add_argument("--layout-flags", help="instead of the build's -falign-* flags")
    parser.add_argument("--cpu", type=int, help="time every build on this one processor")
    parser.add_argument("--placement-only", action="store_true",
                        help="time nothing; fail if the scan loop takes a fetch block more "
                             "than it needs")
    args = parser.parse_args()
    bench.check_runs(args.runs)
    bench.check_cpu(args.cpu)
    # The fast paths' test tells whether the tunable makes the program run the plain scan.
    bench.configure_and_build(args.build, fast_paths=not args.placement_only)
    not_judged = unjudged(args.build)
    if not_judged:
        built, why = not_judged
        if args.placement_only:
            print(f"layout: built {built}; not judged: {why}")
            return
        print(f"layout: built {built}; not timed: {why}", file=sys.stderr)
        sys.exit(2)

    if not args.placement_only:
        check_plain_scan(args.build)
    with tempfile.TemporaryDirectory() as folder:
        bench.progress("building the textbook loop and the program at each offset")
        executables = build_variants(args.build, folder, args.layout_flags)
        labels = list(executables)
        # The textbook loop's sort is inlined into its main, where no loop is its own.
        placements = {label: scan_loop(executables[label], SORT_SYMBOL)
                      for label in labels if label != "textbook loop"}
        spilling = [label for label, loop in placements.items() if spills(loop)]
        if args.placement_only:
            print("| build | scan loop | fetch blocks (fewest) |\n| --- | --- | --- |")
            for label, loop in placements.items():
                print(f"| {label} | {where(loop)} | {blocks(loop)} |")
            if spilling:
                sys.exit(f"layout: the scan loop takes a fetch block more than it needs when "
                         f"{', '.join(spilling)}")
            return
        bench.progress(f"generating {args.count:,} random numbers")
        dialogue, _ = bench.write_inputs(folder, "random", args.count, random.Random(20261222))
        bench.progress(f"timing {len(labels)} builds in turns, {args.runs} runs each, with "
                       f"GLIBC_TUNABLES={PLAIN_SCAN['GLIBC_TUNABLES']}")
        results = bench.measure([([executables[label]], dialogue, PLAIN_SCAN, args.cpu)
                                 for label in labels], args.runs)
    yardstick = results[0][0]
    print(f"Random input of {args.count:,} numbers, median of {args.runs} runs, every build "
          f"with GLIBC_TUNABLES={PLAIN_SCAN['GLIBC_TUNABLES']}, so the program's plain scan. "
          f"The scan loop is given as its start mod {FETCH_BLOCK} + its length in bytes.\n")
    print("| build | scan loop | fetch blocks (fewest) | median s | vs textbook loop |")
    print("| --- | --- | --- | ---: | ---: |")
    worst = 0.0
    for label, (seconds, _) in zip(labels, results):
        ratio = seconds / yardstick
        landed, taken = "", ""
        if label in placements:
            worst = max(worst, ratio)
            landed = where(placements[label])
            taken = blocks(placements[label])
        print(f"| {label} | {landed} | {taken} | {seconds:.3f} | {ratio:.2f} |")
    if worst > args.limit:
        sys.exit(f"layout: the slowest offset took {worst:.2f} times the textbook loop's "
                 f"time, over the limit of {args.limit}")


if __name__ == "__main__":
    main()
