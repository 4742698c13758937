# SPDX-License-Identifier: MIT
"""The harness's own reports, from groups run against stand-ins for the
program: one that prints a changed prompt, one that prints it cut short, and
the program with its error line changed. A difference is reported as one,
with the bytes printed and expected around it and what the program is doing,
never as a hang, in lines of at most LINE_LENGTH characters, and the rows of
a table that fail the same way take a few lines, not one block each. And the
fixed texts of the dialogue are in the harness alone, so that a change to one
is made in one place."""

import os
import re
import shutil
import sys
import tempfile

from harness import (COMMAND, EMULATED, FAST_PATHS, FIRST_LINE, LINE_END, LINE_LENGTH, PROMPT,
                     READ_CALL, SECOND_LINE, WINDOWS, Difference, TestCase, error_line, main,
                     run_bounded)

TESTS_FOLDER = os.path.dirname(os.path.abspath(__file__))
# The group run against the stand-ins.
GROUP = os.path.join(TESTS_FOLDER, "test_interactive.py")
# Against the changed prompt: two tests that wait for each line as it is
# shown, and a table of runs whose whole output is compared.
TESTS = ["PipeTest", "PieceByPieceTest"]
TEST_COUNT = 3  # two in PipeTest, one in PieceByPieceTest
# Against the changed error line: the screen of a terminal, compared whole.
TERMINAL_TESTS = ["TerminalTest"]
# A generous bound on a group's run against a stand-in, which starts Python
# for each of its runs.
GROUP_TIMEOUT = 120  # seconds
# The most lines the report of one cause may take.
REPORT_LINES = 30

# The stand-in prints its prompt, then reads its input to the end and exits.
# It never hangs: it waits for input, as the program does after its prompt.
STAND_IN = """#!{python} -S
import os
os.write(1, {prompt!r})
while os.read(0, 65536):
    pass
"""
# The program with the first letter of its error line's message changed to a
# capital: it runs the program on the same input and output, and writes its
# standard error changed once the program has ended.
CHANGED_ERROR_LINE = """#!{python} -S
import os, re, subprocess, sys
run = subprocess.run({command!r}, stderr=subprocess.PIPE)
os.write(2, re.sub(rb"^(" + re.escape({prefix!r}) + rb")([a-z])",
                   lambda match: match[1] + match[2].upper(), run.stderr, flags=re.M))
sys.exit(run.returncode)
"""
# What the program writes before the message of an error line.
PREFIX = error_line("")[:-len(LINE_END)]


class ReportTest(TestCase):
    def run_group(self, script, tests, **values):
        """The report of `tests` of the group, run against a stand-in made from
        `script` with `values`."""
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        stand_in = os.path.join(folder, "stand-in")
        with open(stand_in, "w") as file:
            file.write(script.format(python=sys.executable, **values))
        os.chmod(stand_in, 0o755)
        env = {**os.environ, "INSERTIONSORT": stand_in, "INSERTIONSORT_FAST_PATHS": FAST_PATHS}
        env.pop("INSERTIONSORT_RUNNER", None)
        result = run_bounded([sys.executable, "-B", GROUP, *tests], b"", GROUP_TIMEOUT,
                             capture_output=True, env=env)
        report = result.stderr.decode(errors="replace")
        self.assertEqual(result.returncode, 1, self.quoted(report))
        self.assert_not_said(report, "hung")
        self.assert_not_said(report, "not run")
        self.assert_lines_fit(report)
        return report

    @staticmethod
    def quoted(report):
        return "the report:\n" + "\n".join("| " + line for line in report.splitlines())

    def assert_said(self, report, line_pattern):
        """Fails, quoting `report`, unless one of its lines matches
        `line_pattern`, a regular expression."""
        if not re.search(line_pattern, report, re.MULTILINE):
            self.fail(f"no line matches {line_pattern!r}; {self.quoted(report)}")

    def assert_not_said(self, report, text):
        if text in report:
            self.fail(f"{text!r} is in the report; {self.quoted(report)}")

    def assert_lines_fit(self, report):
        long_lines = [f"line {number} has {len(line)}: {line[:60]!r}..."
                      for number, line in enumerate(report.splitlines(), 1)
                      if len(line) > LINE_LENGTH]
        if long_lines:
            self.fail(f"lines over {LINE_LENGTH} characters: " + "; ".join(long_lines))

    def assert_difference_said(self, report, at, printed, expected):
        """Fails unless `report` tells of a difference at byte `at` of the
        output, in PROMPT, and shows `printed` and `expected` whole."""
        self.assert_said(report, rf"^first difference at byte {at} of the output, in PROMPT of "
                                 r"tests/harness\.py ")
        self.assert_said(report, "the program is still running, waiting for input")
        self.assert_said(report, rf"^  printed:  {re.escape(repr(printed))}$")
        self.assert_said(report, rf"^  expected: {re.escape(repr(expected))}$")

    def assert_every_row_counted(self, report):
        # test_interactive builds its table from the same buffer sizes.
        sys.path.insert(0, os.path.dirname(GROUP))
        from test_interactive import PieceByPieceTest
        rows = 2 + len(PieceByPieceTest.CASES)
        self.assert_said(report, rf"^Ran {TEST_COUNT} tests in [0-9.]+s: FAILED "
                                 rf"\(failures={rows}\)$")
        hidden = sum(map(int, re.findall(r"and (\d+) more rows fail the same way", report)))
        self.assertGreater(hidden, 0, self.quoted(report))
        self.assertEqual(len(re.findall("^FAIL: ", report, re.MULTILINE)) + hidden, rows,
                         self.quoted(report))
        self.assertLessEqual(report.count("\n"), REPORT_LINES, self.quoted(report))

    def test_a_changed_letter_is_a_difference_shown_around_it(self):
        at = len(PROMPT) // 2
        letter = b"x" if PROMPT[at:at + 1] != b"x" else b"y"
        changed = PROMPT[:at] + letter + PROMPT[at:]
        report = self.run_group(STAND_IN, TESTS, prompt=changed)
        # Both in full, not cut where they differ.
        self.assert_difference_said(report, at, changed, PROMPT)
        self.assert_every_row_counted(report)

    def test_a_prompt_cut_short_is_a_difference_once_the_program_waits(self):
        if READ_CALL is None:
            self.skipTest("the harness cannot see here whether the program waits for input")
        report = self.run_group(STAND_IN, TESTS, prompt=PROMPT[:-1])
        self.assert_difference_said(report, len(PROMPT) - 1, PROMPT[:-1], PROMPT)
        self.assert_every_row_counted(report)

    def test_a_changed_error_line_on_a_terminal_is_shown_around_it(self):
        # The stand-in's change is the only one when the program itself
        # passes; when it does not, the interactive group says why.
        itself = run_bounded([sys.executable, "-B", GROUP, *TERMINAL_TESTS], b"", GROUP_TIMEOUT,
                             capture_output=True)
        if itself.returncode != 0:
            self.skipTest("the program fails TerminalTest itself, as the interactive group shows")
        report = self.run_group(CHANGED_ERROR_LINE, TERMINAL_TESTS, command=COMMAND,
                                prefix=PREFIX)
        # Each row whose screen ends in an error line fails; the list sorted
        # on screen passes.
        self.assert_said(report, r"^Ran 3 tests in [0-9.]+s: FAILED \(failures=6\)$")
        self.assert_not_said(report, "is not true")
        entries = re.split(r"^(?=FAIL: )", report, flags=re.MULTILINE)[1:]
        self.assertGreater(len(entries), 0, self.quoted(report))
        shown_prefix = re.escape(repr(PREFIX)[2:-1])
        for entry in entries:
            self.assert_said(entry, r"^first difference at byte \d+ \(\d+ bytes printed, "
                                    r"\d+ expected\)$")
            self.assert_said(entry, rf"^  printed:  .*{shown_prefix}[A-Z]")
            self.assert_said(entry, rf"^  expected: .*{shown_prefix}[a-z]")


class LongBytesTest(TestCase):
    """A difference in bytes longer than a line, or shown as escapes, is shown
    around it in lines that fit."""

    CASES = [
        # (printed, expected)
        (b"\xff" * 1000 + b"a" + b"\xff" * 1000, b"\xff" * 1000 + b"b" + b"\xff" * 1000),
        (b"\x00" * 5000, b"\x00" * 4999 + b"\x01"),
        (b"9 " * 50_000, b"9 " * 30_000),
        (b"", b"\\" * 300),
        (b"\x1b[2J" * 100 + b"x", b"\x1b[2J" * 100 + b"y"),
    ]

    def test_a_long_difference_is_shown_in_lines_that_fit(self):
        for printed, expected in self.CASES:
            with self.subTest(printed=printed[:8], expected=expected[:8]):
                message = str(Difference(printed, expected))
                for line in message.splitlines():
                    self.assertLessEqual(len(line), LINE_LENGTH, message)
                at = next(at for at in range(len(printed) + 1)
                          if printed[at:at + 1] != expected[at:at + 1])
                self.assertIn(f"first difference at byte {at} ", message)
                shown = {line[:12]: line[12:] for line in message.splitlines()[1:]}
                # Each shows the bytes on both sides of the difference.
                for name, data in [("  printed:  ", printed), ("  expected: ", expected)]:
                    self.assertIn(repr(data[max(0, at - 1):at + 1])[2:-1], shown[name], message)


# A copy of a fixed text in a test file: the text, without its line end or
# trailing space, or its start cut short by at most its last word, which a
# change to the text would leave behind. Fewer of its words are as likely to
# be a test's own prose.
FIXED_TEXTS = {"PROMPT": PROMPT, "FIRST_LINE": FIRST_LINE, "SECOND_LINE": SECOND_LINE}


def copies_of_fixed_texts(folder):
    """(file, line number, name, copy) for each line of the Python files in
    `folder`, other than harness.py, that holds a copy of a fixed text of the
    harness: the name of the text and the copy, as much of the text as the
    line holds. The file is named from the folder that holds `folder`."""
    found = []
    for file_name in sorted(os.listdir(folder)):
        if not file_name.endswith(".py") or file_name == "harness.py":
            continue
        path = os.path.join(folder, file_name)
        with open(path, encoding="utf-8", errors="replace") as file:
            lines = list(file)
        for number, line in enumerate(lines, 1):
            for name, text in FIXED_TEXTS.items():
                words = text.decode().rstrip()
                shortest = len(words.rpartition(" ")[0]) or len(words)
                held = [length for length in range(shortest, len(words) + 1)
                        if words[:length] in line]
                if held:
                    found.append((os.path.relpath(path, os.path.dirname(folder)), number, name,
                                  words[:held[-1]]))
    return found


class FixedTextTest(TestCase):
    def test_no_test_file_holds_a_fixed_text(self):
        copies = copies_of_fixed_texts(TESTS_FOLDER)
        if copies:
            self.fail("\n".join(f"{path} line {number} holds {name}'s text {copy!r}: build it "
                                f"from {name} of tests/harness.py instead"
                                for path, number, name, copy in copies))

    def test_a_copied_text_is_found(self):
        words = {name: text.decode().rstrip() for name, text in FIXED_TEXTS.items()}
        lines = [
            # (a line of a test file, the name of the fixed text it copies, if any)
            (f"expected = b{PROMPT.decode()!r}", "PROMPT"),
            # As a test once took the prompt's length: without its last byte.
            (f"at = len(b{words['PROMPT'][:-1]!r})", "PROMPT"),
            (f"# prints {words['PROMPT'].rpartition(' ')[0]!r} and waits", "PROMPT"),
            (f"lines = {words['FIRST_LINE']!r} + LINE_END", "FIRST_LINE"),
            (f"{words['FIRST_LINE'].rpartition(' ')[0]!r}", "FIRST_LINE"),
            (f"line = b{words['SECOND_LINE'][:-1]!r}", "SECOND_LINE"),
            (f"{words['SECOND_LINE'].rpartition(' ')[0]!r}", "SECOND_LINE"),
            # Words of the prompt, but not from its start, as an error line
            # has them.
            (f"subject = {words['PROMPT'].split(' ', 1)[1].rstrip(':')!r}", None),
        ]
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        with open(os.path.join(folder, "test_copied.py"), "w") as file:
            file.writelines(line + "\n" for line, _ in lines)
        # The harness is where the texts belong.
        with open(os.path.join(folder, "harness.py"), "w") as file:
            file.write(f"PROMPT = b{PROMPT.decode()!r}\n")
        found = copies_of_fixed_texts(folder)
        expected = [(os.path.join(os.path.basename(folder), "test_copied.py"), number, name)
                    for number, (_, name) in enumerate(lines, 1) if name]
        self.assertEqual([found_copy[:3] for found_copy in found], expected)


# A stand-in for the fast paths' test: it answers `scan NAME` with one line and
# a status, and `sizes` with sizes that a group can import with.
FAST_PATHS_STAND_IN = """#!{python} -S
import sys
if sys.argv[1:2] == ["scan"]:
    print("insertionSort runs the AVX2 scan, as expected")
    print({line!r})
    sys.exit({status})
print("inputBufferSize 65536\\noutputBufferSize 65532\\nmaxNumberWidth 12")
"""


class ForcedScanTest(TestCase):
    def test_a_forced_scan_that_repeats_a_run_skips_the_group_and_one_that_fails_ends_it(self):
        for line, status, expected_status, expected_said in [
            ("not run: the AVX2 scan runs here without GLIBC_TUNABLES too", 77, 77,
             "skipped: not run: the AVX2 scan runs here without GLIBC_TUNABLES too"),
            ("FAIL the plain scan was named, but insertionSort runs the AVX2 scan", 1, 1,
             "the plain scan was forced, but: FAIL the plain scan was named, but insertionSort "
             "runs the AVX2 scan"),
        ]:
            with self.subTest(status=status):
                folder = tempfile.mkdtemp()
                self.addCleanup(shutil.rmtree, folder)
                stand_in = os.path.join(folder, "fast-paths")
                with open(stand_in, "w") as file:
                    file.write(FAST_PATHS_STAND_IN.format(python=sys.executable, line=line,
                                                          status=status))
                os.chmod(stand_in, 0o755)
                env = {**os.environ, "INSERTIONSORT_FAST_PATHS": stand_in,
                       "INSERTIONSORT_SCAN": "plain", "INSERTIONSORT_SKIPPED_STATUS": "77"}
                env.pop("INSERTIONSORT_RUNNER", None)
                result = run_bounded([sys.executable, "-B", os.path.join(TESTS_FOLDER,
                                                                         "test_dialogue.py")],
                                     b"", GROUP_TIMEOUT, capture_output=True, env=env)
                said = result.stderr.decode(errors="replace").strip()
                self.assertEqual((result.returncode, said), (expected_status, expected_said))


if __name__ == "__main__":
    main("the stand-ins run on this machine, not under the emulator" if EMULATED
         else "the stand-ins are scripts of this machine's" if WINDOWS else None)
