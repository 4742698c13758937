"""What every test of the built program shares: where it is, how to run it, and
the exact bytes of its dialogue."""

import os
import subprocess

PROGRAM = os.environ.get("INSERTIONSORT", os.path.join("build", "insertionSort"))
# Sanitizer runtimes reserve address space and memory of their own.
SANITIZED = os.environ.get("INSERTIONSORT_SANITIZED", "0") not in ("", "0", "OFF", "FALSE")

PROMPT = b"Enter the number of element: "
FIRST_LINE = b"Input the elements of array\n"
SECOND_LINE = b"printing the sorted array\n"
RANGE = "(-2147483648 to 2147483647)"


def sorted_output(numbers):
    """The whole standard output of a run that sorted `numbers`."""
    return PROMPT + FIRST_LINE + SECOND_LINE + b"".join(b"%d " % n for n in sorted(numbers))


def error_line(message):
    return b"insertionSort: " + message.encode() + b"\n"


def run(stdin, arguments=(), **kwargs):
    """Runs the program on the bytes `stdin`; returns the completed process."""
    return subprocess.run([PROGRAM, *arguments], input=stdin, capture_output=True, timeout=60,
                          **kwargs)
