# SPDX-License-Identifier: MIT
"""The harness's own reports, from groups run against a stand-in for the
program that prints a changed prompt: a difference is reported as one, with
the bytes around it and what the program is doing, never as a hang, and the
rows of a table that fail the same way take a few lines, not one block each."""

import os
import re
import subprocess
import sys
import tempfile

from harness import FAST_PATHS, EMULATED, PROMPT, READ_CALL, WINDOWS, TestCase, main, run_bounded

# The group run against the stand-in: two tests that wait for each line as it
# is shown, and a table of runs whose whole output is compared.
GROUP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "test_interactive.py")
TESTS = ["PipeTest", "PieceByPieceTest"]
TEST_COUNT = 3  # two in PipeTest, one in PieceByPieceTest
# A generous bound on the group's run against the stand-in, which starts
# Python for each of its runs.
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


class ChangedPromptTest(TestCase):
    def run_group(self, prompt):
        """The group's report, run against a stand-in that prints `prompt`."""
        folder = tempfile.mkdtemp()
        self.addCleanup(subprocess.run, ["rm", "-rf", folder], check=True)
        stand_in = os.path.join(folder, "stand-in")
        with open(stand_in, "w") as file:
            file.write(STAND_IN.format(python=sys.executable, prompt=prompt))
        os.chmod(stand_in, 0o755)
        env = {**os.environ, "INSERTIONSORT": stand_in, "INSERTIONSORT_FAST_PATHS": FAST_PATHS}
        env.pop("INSERTIONSORT_RUNNER", None)
        result = run_bounded([sys.executable, "-B", GROUP, *TESTS], b"", GROUP_TIMEOUT,
                             capture_output=True, env=env)
        report = result.stderr.decode(errors="replace")
        self.assertEqual(result.returncode, 1, report)
        self.assertNotIn("hung", report)
        self.assertNotIn("not run", report)
        return report

    def assert_every_row_counted(self, report):
        # test_interactive builds its table from the same buffer sizes.
        sys.path.insert(0, os.path.dirname(GROUP))
        from test_interactive import PieceByPieceTest
        rows = 2 + len(PieceByPieceTest.CASES)
        self.assertRegex(report, rf"Ran {TEST_COUNT} tests in [0-9.]+s: FAILED \(failures={rows}\)")
        hidden = sum(map(int, re.findall(r"and (\d+) more rows fail the same way", report)))
        self.assertGreater(hidden, 0, report)
        self.assertEqual(len(re.findall("^FAIL: ", report, re.MULTILINE)) + hidden, rows, report)

    def test_a_changed_letter_is_a_difference_shown_around_it(self):
        changed = PROMPT.replace(b"element", b"elements")
        report = self.run_group(changed)
        at = len(b"Enter the number of element")
        self.assertIn(f"first difference at byte {at} of the output, in PROMPT of "
                      "tests/harness.py", report)
        self.assertIn("the program is still running, waiting for input", report)
        # Both in full, not cut where they differ.
        self.assertIn(f"printed:  {changed!r}", report)
        self.assertIn(f"expected: {PROMPT!r}", report)
        self.assert_every_row_counted(report)
        self.assertLessEqual(report.count("\n"), REPORT_LINES, report)

    def test_a_prompt_cut_short_is_a_difference_once_the_program_waits(self):
        if READ_CALL is None:
            self.skipTest("the harness cannot see here whether the program waits for input")
        report = self.run_group(PROMPT[:-1])
        self.assertIn(f"first difference at byte {len(PROMPT) - 1} of the output, in PROMPT",
                      report)
        self.assertIn("the program is still running, waiting for input", report)
        self.assert_every_row_counted(report)
        self.assertLessEqual(report.count("\n"), REPORT_LINES, report)


if __name__ == "__main__":
    main("the stand-in runs on this machine, not under the emulator" if EMULATED
         else "the stand-in is a script of this machine's" if WINDOWS else None)
