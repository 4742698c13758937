#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Times build/insertionSort on generated inputs and prints a Markdown table.

Each row is the median of --runs runs (five unless given): wall time, numbers
per second and peak resident memory (from GNU time). The program is timed as
it runs, with the widest scan the processor has, and on x86-64 Linux also with
each narrower scan the machine has, forced by GLIBC_TUNABLES in the command's
environment: glibc.cpu.hwcaps=-AVX512F makes it run the AVX2 scan, and
-AVX512F,-AVX2 the plain one. The build's insertionSortFastPaths tells which
scan each of these runs; a scan it does not confirm is left out, with a line
on standard error. The tunable narrows glibc's own functions too, such as
memcpy, which the program hardly calls. The forced scans are timed on the
quadratic inputs (random, descending, few distinct) alone: on presorted input
every scan stops at its first comparison. The table and the plot name the
scan of each row.

Presorted rows also time `sort -n` on the same numbers, one a line; random
rows also time the textbook insertion sort built the same way
(bench/plain_insertion_sort.cpp), the textbook loop. Each command's own
start-up, the median time of a run on empty input, is taken off before the
growth per doubling and the fitted growth exponents are computed. The inputs
live in bench/data/, which git ignores; the files the benchmark wrote are
removed afterwards unless --keep is given, and any others there are left
alone. Progress goes to standard error.

    python3 bench/run.py [--build DIR] [--runs N] [--quick] [--keep]
                         [--plot FILE.svg] [--any-build] [--cpu N]

--plot draws time against count on log-log axes with matplotlib (Debian's
python3-matplotlib, seen by /usr/bin/python3). The benchmark refuses a build
that is not Release unless --any-build is given. Whatever would stop it, a
missing matplotlib or a path it cannot write for --plot, a processor the run
may not use for --cpu, a run count below 1, a missing GNU time, or a --build
folder of another source tree or one of other files than a build's, stops it
at once with status 2, before anything is timed.
"""

import argparse
import math
import os
import platform
import random
import re
import statistics
import subprocess
import sys
import tempfile
import textwrap
import time

INT_MIN, INT_MAX = -(2**31), 2**31 - 1
MiB = 1024 * 1024
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.realpath(os.path.join(HERE, ".."))
KINDS = ("presorted", "random", "descending", "few distinct")
YARDSTICKS = ("sort -n", "textbook loop")


def progress(message):
    print(f"bench: {message}", file=sys.stderr, flush=True)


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
    """Writes the dialogue's input and the same numbers one a line; returns both paths."""
    numbers = generate(kind, count, rng)
    stem = os.path.join(folder, f"{kind.replace(' ', '-')}-{count}")
    body = "\n".join(map(str, numbers)) + "\n" if numbers else ""
    with open(stem + ".txt", "w") as out:
        out.write(f"{count}\n{body}")
    with open(stem + ".lines", "w") as out:
        out.write(body)
    return stem + ".txt", stem + ".lines"


def remove(paths):
    """Removes each file of paths that is still there, and empties the list."""
    for path in paths:
        if os.path.exists(path):
            os.remove(path)
    paths.clear()


def measure(jobs, runs):
    """Median wall seconds and largest peak resident bytes of each (command, input
    file, variables, cpu) job over `runs` runs, taken in turns so that a busy spell
    of the machine hits them alike. The variables, a dict or None, are added to the
    command's environment; cpu, a processor or None, is the one it runs on."""
    times = [[] for _ in jobs]
    peaks = [[] for _ in jobs]
    with tempfile.NamedTemporaryFile(mode="r") as report:
        for _ in range(runs):
            for index, (command, stdin_path, variables, cpu) in enumerate(jobs):
                with open(stdin_path, "rb") as stdin:
                    start = time.perf_counter()
                    # A process's peak survives exec, so taskset goes in front of GNU time,
                    # not of the command: time forks the command from its own small
                    # process, which keeps taskset's larger peak out of the command's.
                    # Both pass the environment on.
                    subprocess.run(pinned(cpu) + ["/usr/bin/time", "-f", "%M", "-o",
                                                  report.name] + command,
                                   stdin=stdin, stdout=subprocess.DEVNULL, check=True,
                                   env=dict(os.environ, **variables) if variables else None)
                    times[index].append(time.perf_counter() - start)
                report.seek(0)
                peaks[index].append(int(report.read().split()[-1]) * 1024)
    return [(statistics.median(t), max(p)) for t, p in zip(times, peaks)]


def pinned(cpu):
    """The command prefix that keeps a command on processor `cpu`, if one is given.
    On a shared machine one processor is often busier than another, and moving
    between them spreads the times."""
    return ["taskset", "-c", str(cpu)] if cpu is not None else []


def check_build(build):
    """Exits with status 2 and one line unless `build` is a build folder of this
    source tree, or a folder yet to be made or empty. CMake stops in another
    tree's build folder with errors of its own that a traceback would follow,
    and fills a folder of other files with its own."""
    if not os.path.exists(build):
        return
    if not os.path.isdir(build):
        refuse(f"--build {build}: not a folder")
    try:
        with open(os.path.join(build, "CMakeCache.txt"), errors="replace") as cache:
            home = re.search(r"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$", cache.read(), re.M)
    except FileNotFoundError:
        if os.listdir(build):
            refuse(f"--build {build}: holds no CMakeCache.txt, so it is no build folder; "
                   "give a build folder of this tree, or a new or empty folder")
        return
    except OSError as error:
        refuse(f"--build {build}: cannot read its CMakeCache.txt: {error.strerror}")
    if not home:
        refuse(f"--build {build}: its CMakeCache.txt names no source tree")
    if os.path.realpath(home.group(1)) != ROOT:
        refuse(f"--build {build}: a build of another source tree, {home.group(1)}; "
               f"this one is {ROOT}")


def compiler_of(build):
    """The ID and version of the C++ compiler CMake found for `build`, such as
    ("GNU", "12.2.0"), or None where it has not looked."""
    for root, _, files in os.walk(os.path.join(build, "CMakeFiles")):
        if "CMakeCXXCompiler.cmake" in files:
            with open(os.path.join(root, "CMakeCXXCompiler.cmake")) as found:
                text = found.read()
            return tuple(re.search(rf'set\(CMAKE_CXX_COMPILER_{key} "([^"]*)"\)', text).group(1)
                         for key in ("ID", "VERSION"))
    return None


def configure_and_build(build, any_build=False, fast_paths=False):
    """Builds the program and the textbook loop in `build`, and with `fast_paths`
    the fast paths' test too, which tells which scan the program runs; returns a
    line that names the build type and the compiler. Exits unless `build` is a
    build folder of this tree or a new one, and unless the build is Release or
    `any_build` is set."""
    check_build(build)
    progress(f"building in {os.path.relpath(build)}")
    subprocess.run(["cmake", "-S", ROOT, "-B", build], check=True,
                   stdout=subprocess.DEVNULL)
    targets = ["insertionSort", "plainInsertionSort"] + (["insertionSortFastPaths"] if fast_paths
                                                         else [])
    if subprocess.run(["cmake", "--build", build, "--target", *targets],
                      stdout=subprocess.DEVNULL).returncode != 0:
        # The fast paths' test is left out of a build without Python.
        sys.exit(f"bench: building {', '.join(targets)} in {build} failed")
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        build_type = re.search(r"^CMAKE_BUILD_TYPE:\w+=(.*)$", cache.read(), re.M).group(1)
    compiler = " ".join(compiler_of(build) or ("unknown compiler",))
    if build_type != "Release" and not any_build:
        sys.exit(f"bench: {build} is a {build_type or 'plain'} build, whose times say little; "
                 "use a Release build, or give --any-build")
    return f"{build_type or 'no'} build, {compiler}"


# The program's scans, widest first, each with the GLIBC_TUNABLES value that
# makes the program run it on x86-64 Linux, by taking the wider ones away.
SCANS = (("AVX-512", None), ("AVX2", "glibc.cpu.hwcaps=-AVX512F"),
         ("plain", "glibc.cpu.hwcaps=-AVX512F,-AVX2"))


def scans(build):
    """The scans to time, as (name, variables for the environment): first the
    one the program runs as it is, then, on x86-64 Linux, each narrower one
    that GLIBC_TUNABLES makes it run. The fast paths' test, built from the same
    source, tells which scan the program would run; one it does not confirm
    is left out, with a line of progress."""
    fast_paths = os.path.join(build, "tests", "insertionSortFastPaths")

    def status(name, variables):
        return subprocess.run([fast_paths, "scan", name], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL,
                              env=dict(os.environ, **variables) if variables else None).returncode

    names = [name for name, _ in SCANS]
    widest = next((name for name in names if status(name, None) == 0), None)
    if widest is None:
        sys.exit(f"bench: {fast_paths} names none of the scans {', '.join(names)} as the one "
                 "the program runs")
    found = [(widest, None)]
    if platform.system() == "Linux" and platform.machine() == "x86_64":
        for name, tunables in SCANS[names.index(widest) + 1:]:
            variables = {"GLIBC_TUNABLES": tunables}
            answer = status(name, variables)
            if answer == 0:
                found.append((name, variables))
            else:
                progress(f"the {name} scan is left out: " + (
                    f"GLIBC_TUNABLES={tunables} does not change the scan here" if answer == 77
                    else f"with GLIBC_TUNABLES={tunables} the program runs another scan"))
    return found


def scan_label(name, variables):
    """How a table row and the plot's legend name a scan."""
    return f"{name} ({'forced' if variables else 'as it runs'})"


def machine(cpu):
    """The processor and the number of cores the program was timed on."""
    model = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            model = re.search(r"^model name\s*:\s*(.*)$", cpuinfo.read(), re.M).group(1)
    except (OSError, AttributeError):
        pass
    where = f"pinned to core {cpu} of {os.cpu_count()}" if cpu is not None else (
        f"{os.cpu_count()} cores")
    return f"{model}, {where}"


def measured(points):
    """The points whose time, start-up taken off, is above zero. A sort shorter
    than the spread of the start-up can come out at zero or below, and has no
    logarithm."""
    return [(n, s) for n, s in points if s > 0]


def exponent(points):
    """The slope of log(seconds) against log(count) over the measured points, as
    text: the growth exponent, or "n/a" where fewer than two are left."""
    points = measured(points)
    if len(points) < 2:
        return "n/a"
    xs = [math.log(n) for n, _ in points]
    ys = [math.log(s) for _, s in points]
    mean_x, mean_y = statistics.fmean(xs), statistics.fmean(ys)
    slope = (sum((x - mean_x) * (y - mean_y) for x, y in zip(xs, ys))
             / sum((x - mean_x) ** 2 for x in xs))
    return f"{slope:.2f}"


def matplotlib_or_exit():
    """matplotlib, set to draw into files; exits with status 2 and a hint where
    it is missing."""
    try:
        import matplotlib
    except ImportError:
        print("bench: --plot needs matplotlib: apt install python3-matplotlib, then run this "
              "with /usr/bin/python3", file=sys.stderr)
        sys.exit(2)
    matplotlib.use("Agg")
    return matplotlib


def refuse(message):
    """Stops the benchmark with status 2 and one line, before anything is timed."""
    print(f"bench: {message}", file=sys.stderr)
    sys.exit(2)


def check_cpu(cpu):
    """Exits with status 2 and one line naming the processors at hand unless
    `cpu` is one of them: one the machine lacks, and one it has but this run
    may not use, are told apart."""
    at_hand = sorted(os.sched_getaffinity(0))
    if cpu is not None and cpu not in at_hand:
        # Runs of processors, as taskset writes them: 0-3,6.
        runs = []
        for number in at_hand:
            if runs and number == runs[-1][1] + 1:
                runs[-1][1] = number
            else:
                runs.append([number, number])
        listed = ",".join(f"{first}-{last}" if last > first else f"{first}"
                          for first, last in runs)
        exists = 0 <= cpu < (os.cpu_count() or 0)
        refuse(f"--cpu {cpu}: " + ("this run may not use that processor" if exists else
                                   "there is no such processor here") + f"; it may use {listed}")


def check_runs(runs):
    """Exits with status 2 unless `runs` is at least 1: a median needs a run."""
    if runs < 1:
        refuse(f"--runs {runs}: there must be at least one run")


def check_plot_path(path):
    """Exits with status 2 unless the plot can be written at `path`, which it
    leaves as it found it."""
    existed = os.path.exists(path)
    try:
        with open(path, "a"):
            pass
    except OSError as error:
        refuse(f"--plot {path}: cannot write there: {error.strerror}")
    if not existed:
        os.remove(path)


def unbroken(figure):
    """The figure with no-break spaces, so that wrapping never splits it."""
    return figure.replace(" ", "\u00a0")


def plot(path, series, title):
    """Draws each series of (count, seconds) on log-log axes into the SVG file
    `path`: a colour for each kind of input, a line style for each scan, and
    the yardsticks dashed."""
    matplotlib_or_exit()
    import matplotlib.pyplot as plt
    # The same data makes the same file.
    plt.rcParams["svg.hashsalt"] = "insertionSort"
    figure, axes = plt.subplots(figsize=(10.5, 6))
    colours = dict(zip(KINDS, ("tab:green", "tab:blue", "tab:red", "tab:orange")))
    forced_styles = {"AVX2": dict(linestyle="-.", marker="^", markersize=5),
                     "plain": dict(linestyle=":", marker="x", markersize=6)}
    for (kind, label), points in series.items():
        if label in YARDSTICKS:
            name = f"{label} on {kind}"
            # A yardstick can lie on the program's line: hollow squares, larger than
            # the program's marks, keep it in sight there.
            style = dict(linestyle="--", linewidth=1, marker="s", markersize=8,
                         markerfacecolor="none")
        else:
            name = f"{kind}, {label}"
            scan, forced = label.split(" ", 1)[0], label.endswith("(forced)")
            style = (dict(linewidth=1.5, **forced_styles.get(scan, {})) if forced
                     else dict(linestyle="-", linewidth=2, marker="o", markersize=4))
        shown, growth = measured(points), exponent(points)
        axes.plot([n for n, _ in shown], [s for _, s in shown], color=colours[kind],
                  label=f"{name}: " + (f"$n^{{{growth}}}$" if growth != "n/a" else "no fit"),
                  **style)
    axes.set_xscale("log")
    axes.set_yscale("log")
    axes.set_xlabel("numbers in the input")
    axes.set_ylabel("median wall seconds, less process start-up")
    axes.set_title(title, fontsize=9)
    axes.grid(True, which="both", alpha=0.3)
    # Beside the axes, where it cannot hide a line.
    axes.legend(fontsize=8, title="input, scan (dashed: yardstick):\nfitted growth",
                title_fontsize=8, loc="upper left", bbox_to_anchor=(1.02, 1), borderaxespad=0)
    figure.tight_layout()
    figure.savefig(path, metadata={"Date": None})
    progress(f"plot written to {path}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--quick", action="store_true",
                        help="linear sizes ten times smaller, quadratic ones half as large")
    parser.add_argument("--keep", action="store_true", help="keep bench/data/")
    parser.add_argument("--plot", metavar="FILE.svg", help="draw the times into FILE.svg")
    parser.add_argument("--any-build", action="store_true", help="allow a build not Release")
    parser.add_argument("--cpu", type=int,
                        help="run the program and the textbook loop on this one processor")
    args = parser.parse_args()
    # Whatever would stop the run stops it before any timing.
    check_runs(args.runs)
    check_cpu(args.cpu)
    if args.plot:
        matplotlib_or_exit()
        check_plot_path(args.plot)
    if not os.access("/usr/bin/time", os.X_OK):
        print("bench: needs GNU time at /usr/bin/time (Debian package time)", file=sys.stderr)
        sys.exit(2)

    build_line = configure_and_build(args.build, args.any_build, fast_paths=True)
    # (label, variables) of each scan; the first is the program as it runs.
    timed_scans = [(scan_label(name, variables), variables)
                   for name, variables in scans(args.build)]
    program = [os.path.join(args.build, "insertionSort")]
    textbook = [os.path.join(args.build, "plainInsertionSort")]
    linear = [n // (10 if args.quick else 1) for n in (1_250_000, 2_500_000, 5_000_000,
                                                      10_000_000)]
    quadratic = [n // (2 if args.quick else 1) for n in (12_500, 25_000, 50_000, 100_000)]
    # Every scan stops at its first comparison on presorted input.
    plan = [("presorted", linear, timed_scans[:1]), ("random", quadratic, timed_scans),
            ("descending", quadratic, timed_scans), ("few distinct", quadratic, timed_scans)]

    folder = os.path.join(HERE, "data")
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(20261222)
    series = {}
    # The inputs this run wrote: the folder may also hold files of the user's,
    # and the plot, which must outlive the run.
    written = []
    try:
        progress("timing start-up: each command on empty input")
        empty, empty_lines = write_inputs(folder, "empty", 0, rng)
        written += [empty, empty_lines]
        # (label, command for the numbers one a line, processor); sort -n stays free to
        # use its threads.
        yardsticks = {"presorted": ("sort -n", lambda lines: ["sort", "-n", lines], None),
                      "random": ("textbook loop", lambda lines: textbook, args.cpu)}
        commands = {label: (program, variables, args.cpu) for label, variables in timed_scans} | {
            name: (command(empty_lines), None, cpu) for name, command, cpu in yardsticks.values()}
        start_up = dict(zip(commands, (seconds for seconds, _ in measure(
            [(command, empty, variables, cpu) for command, variables, cpu in commands.values()],
            args.runs))))
        start_up_line = ", ".join(
            unbroken(f"{name if name in YARDSTICKS else 'insertionSort ' + name} "
                     f"{seconds * 1000:.1f} ms")
            for name, seconds in start_up.items())
        print(textwrap.fill(f"{build_line}; {machine(args.cpu)}. Start-up, taken off before "
                            f"growth: {start_up_line}.", width=100).replace("\u00a0", " ")
              + "\n")
        print("| input | scan | numbers | median s | numbers/s | peak MiB | growth x2 "
              "| yardstick | its s | ratio |")
        print("| --- | --- | ---: | ---: | ---: | ---: | ---: | --- | ---: | ---: |")
        for kind, sizes, kind_scans in plan:
            inputs = []
            for count in sizes:
                progress(f"generating {kind} {count:,}")
                inputs.append(write_inputs(folder, kind, count, rng))
                written += inputs[-1]
            yardstick = yardsticks.get(kind)
            # Every scan and size in turns too, so that the growth from one size to
            # the next, and one scan against another, is not a change in how busy
            # the machine was.
            jobs = []
            for dialogue, lines in inputs:
                jobs += [(program, dialogue, variables, args.cpu) for _, variables in kind_scans]
                if yardstick:
                    jobs.append((yardstick[1](lines), dialogue, None, yardstick[2]))
            progress(f"timing {kind}: {len(jobs)} commands and sizes, {args.runs} runs each "
                     "in turns")
            results = measure(jobs, args.runs)
            per_size = len(kind_scans) + (1 if yardstick else 0)
            by_size = [results[at:at + per_size] for at in range(0, len(results), per_size)]
            for index, (label, _) in enumerate(kind_scans):
                own = series.setdefault((kind, label), [])
                for count, timed in zip(sizes, by_size):
                    seconds, peak = timed[index]
                    net = seconds - start_up[label]
                    growth = (f"{net / own[-1][1]:.2f}x" if own and net > 0 and own[-1][1] > 0
                              else "")
                    own.append((count, net))
                    extra = ["", "", ""]
                    if yardstick:
                        other = timed[-1][0]
                        extra = [f"`{yardstick[0]}`", f"{other:.3f}", f"{seconds / other:.2f}"]
                    print(f"| {kind} | {label} | {count:,} | {seconds:.3f} | "
                          f"{count / seconds:,.0f} | {peak / MiB:.1f} | {growth} | "
                          + " | ".join(extra) + " |", flush=True)
            if yardstick:
                series[(kind, yardstick[0])] = [
                    (count, timed[-1][0] - start_up[yardstick[0]])
                    for count, timed in zip(sizes, by_size)]
            if not args.keep:
                remove(written)
    finally:
        if not args.keep:
            remove(written)
    print()
    print(textwrap.fill(
        "Growth x2: the time against the row above, start-up taken off. A time that comes out "
        "at zero or below once start-up is taken off, as a sort shorter than the spread of "
        "start-up can, has no growth and is left out of the fits and the plot. Ratio: the wall "
        "time against the yardstick's. Fitted growth exponents: " + ", ".join(
            f"{label if label in YARDSTICKS else kind + ' ' + label} {exponent(points)}"
            for (kind, label), points in series.items()) + ".", width=100))
    if args.plot:
        plot(args.plot, series, f"insertionSort, {build_line}\n{machine(args.cpu)}")


if __name__ == "__main__":
    main()
