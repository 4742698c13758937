# SPDX-License-Identifier: MIT
"""The dialogue as it unfolds in time: over pipes, as a script drives it, with a
write cut short by a stop signal, and under a pseudo-terminal, as a person
types at it."""

import array
import fcntl
import os
import pty
import signal
import socket
import subprocess
import tempfile
import termios
import time
import unittest

from harness import (COMMAND, FIRST_LINE, PROMPT, RANGE, SECOND_LINE, SLOWDOWN, WAIT, WINDOWS,
                     TestCase, buffer_sizes, communicate, error_line, hang, main, read_all,
                     read_until, sorted_output, start, started_nothing, wait)

READ_SIZE = buffer_sizes()["inputBufferSize"]  # the most the program takes in one read
# Linux's value, for Python before 3.10, whose fcntl does not name it.
F_SETPIPE_SZ = getattr(fcntl, "F_SETPIPE_SZ", 1031)


def at_read_ends(data):
    """`data` cut into pieces of one program read each, so that the first ends
    at byte 65,536. A packet socket delivers records of that size whole."""
    return [data[start:start + READ_SIZE] for start in range(0, len(data), READ_SIZE)]


class PipeTest(TestCase):
    def setUp(self):
        self.process = start(COMMAND, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, bufsize=0)
        self.addCleanup(self.process.stdin.close)
        self.addCleanup(self.process.stderr.close)
        self.addCleanup(self.process.stdout.close)
        self.addCleanup(self.process.wait)
        self.addCleanup(self.process.kill)

    def test_each_line_is_shown_before_the_program_waits(self):
        out = self.process.stdout.fileno()
        self.assertEqual(read_until(out, PROMPT, process=self.process), PROMPT)
        self.process.stdin.write(b"3\n")
        self.assertEqual(read_until(out, FIRST_LINE, process=self.process), FIRST_LINE)
        self.process.stdin.write(b"30 10\n")
        time.sleep(0.2)
        self.assertIsNone(self.process.poll(), "exited before the last element")
        # No end of input: the last element alone must make the program exit.
        self.process.stdin.write(b"20\n")
        self.assertEqual(wait(self.process, "no end after the last element"), 0)
        self.assertEqual(read_all(out), SECOND_LINE + b"10 20 30 ")

    def test_an_error_is_shown_at_once_without_the_end_of_input(self):
        out = self.process.stdout.fileno()
        read_until(out, PROMPT, process=self.process)
        self.process.stdin.write(b"2\n7 oops\n")
        self.assertEqual(wait(self.process, "still waiting after the bad word"), 1)
        self.assertEqual(read_all(out), FIRST_LINE)
        self.assertEqual(self.process.stderr.read(),
                         error_line('element 2 of 2 is not a whole number: "oops"'))


@unittest.skipIf(WINDOWS, "wine finishes a pipe write that a stop cuts short before the Windows "
                 "program sees it")
@unittest.skipIf(not os.path.exists("/proc/self/stat"),
                 "no /proc/PID/stat to tell when the program waits in a write")
class ShortWriteTest(TestCase):
    """A write to a pipe may take part of its bytes and return, as it does when
    a stop signal reaches a program that waits for room in the pipe. The
    program must go on with exactly the bytes the write did not take."""

    def test_a_write_cut_short_by_a_stop_goes_on_with_the_rest(self):
        # Numbers of eleven bytes, so that the list takes several writes, the
        # first larger than the room left in a pipe of 64 KiB.
        numbers = [-(2**31) + n for n in range(20_000)]
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        try:
            try:
                fcntl.fcntl(write_end, F_SETPIPE_SZ, 64 * 1024)
            except PermissionError:  # a user over the kernel's limit on pipe memory
                self.skipTest("this user cannot give a pipe 64 KiB")
            with tempfile.TemporaryFile() as stdin:
                stdin.write(b"%d " % len(numbers) + b" ".join(b"%d" % n for n in numbers))
                stdin.seek(0)
                process = start(COMMAND, stdin=stdin, stdout=write_end, stderr=subprocess.PIPE)
        finally:
            os.close(write_end)
        self.addCleanup(process.stderr.close)
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        lines = len(PROMPT + FIRST_LINE + SECOND_LINE)
        # Once the pipe holds more than the lines before the list, the first
        # write of the numbers has put part of its bytes in; when the program
        # then sleeps, that write is waiting for room.
        self.wait_until(process, lambda: bytes_in(read_end) > lines and state(process) == "S",
                        "the first write of the numbers to block on the full pipe")
        os.kill(process.pid, signal.SIGSTOP)
        # A SIGCONT sent before the stop has taken effect would cancel it.
        self.wait_until(process, lambda: state(process) == "T", "the program to stop")
        os.kill(process.pid, signal.SIGCONT)
        output = read_all(read_end)
        status = wait(process, "no end after the whole output was read")
        self.assertEqual((status, process.stderr.read()), (0, b""))
        # Bytes, not a tuple holding them, whose diff would take minutes.
        self.assertEqual(output, sorted_output(numbers))

    @staticmethod
    def wait_until(process, condition, what):
        """Waits, within WAIT, until `condition()` holds, `what` the test waits
        for; fails if `process` ends first."""
        deadline = time.monotonic() + WAIT
        while not condition():
            if process.poll() is not None:
                raise AssertionError(f"the program exited with status {process.returncode} while the "
                                     f"test waited for {what}")
            if time.monotonic() > deadline:
                raise hang(f"waited {WAIT} s for {what}")
            time.sleep(0.001)


def bytes_in(pipe):
    """The number of bytes waiting to be read from `pipe`, a read end."""
    count = array.array("i", [0])
    fcntl.ioctl(pipe, termios.FIONREAD, count)
    return count[0]


def state(process):
    """The state of `process` as /proc shows it: "R" running, "S" asleep, "T"
    stopped, and so on."""
    with open(f"/proc/{process.pid}/stat") as stat:
        return stat.read().rpartition(")")[2].split()[0]


class HeldOpenInputTest(TestCase):
    """Input whose writer keeps the pipe open and waits for the answer. A bad
    word, or a number that no further digit can bring back into range, must
    be reported at once from what was sent; a number still in range must wait
    for its next byte, which may be another digit."""

    BAD_WORDS = [
        (b"2\n5 x", 'element 2 of 2 is not a whole number: "x"'),
        (b"abc", 'the number of elements is not a whole number: "abc"'),
        (b"1 -x", 'element 1 of 1 is not a whole number: "-x"'),
        ("1 \u00a0".encode(), 'element 1 of 1 is not a whole number: "\\xc2\\xa0"'),
        # The digit that takes the number out of range for its sign decides it.
        (b"99999999999", f"the number of elements is out of range {RANGE}"),
        (b"2147483648", f"the number of elements is out of range {RANGE}"),
        (b"1 99999999999", f"element 1 of 1 is out of range {RANGE}"),
        (b"1 +0002147483648", f"element 1 of 1 is out of range {RANGE}"),
        (b"1 -2147483649", f"element 1 of 1 is out of range {RANGE}"),
    ]
    # (sent first, then the rest, and the numbers the whole run sorts)
    IN_RANGE = [
        (b"1 2147483647", b" ", [2**31 - 1]),
        (b"1 -2147483648", b"\n", [-(2**31)]),
        (b"1 214748364", b"7 ", [2**31 - 1]),
        (b"1 -000000000000000000000", b"1 ", [-1]),
        (b"000000000", b"1 5", [5]),
        (b"1 -", b"7 ", [-7]),
    ]

    def start(self, sent):
        """The program, given `sent` with its input held open."""
        process = start(COMMAND, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE)
        self.addCleanup(process.stdout.close)
        self.addCleanup(process.stderr.close)
        self.addCleanup(process.stdin.close)
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        process.stdin.write(sent)
        process.stdin.flush()
        return process

    def test_a_bad_word_is_reported_from_what_was_sent(self):
        for sent, message in self.BAD_WORDS:
            with self.subTest(sent=sent):
                process = self.start(sent)
                self.assertEqual(wait(process, f"still waiting after {sent!r}"), 1)
                self.assertEqual(process.stderr.read(), error_line(message))

    def test_a_number_in_range_waits_for_its_next_byte(self):
        for sent, rest, numbers in self.IN_RANGE:
            with self.subTest(sent=sent):
                process = self.start(sent)
                with self.assertRaises(subprocess.TimeoutExpired, msg="ended before the rest"):
                    process.wait(timeout=0.2 * SLOWDOWN)
                process.stdin.write(rest)
                process.stdin.close()
                self.assertEqual(wait(process, f"no end after {sent + rest!r}"), 0,
                                 process.stderr.read())
                self.assertEqual(process.stdout.read(), sorted_output(numbers))


@unittest.skipIf(WINDOWS, "wine's reads of a socket for a Windows program wait on past an empty "
                 "record")
@unittest.skipIf(not hasattr(socket, "SOCK_SEQPACKET"), "this system has no packet sockets")
class EmptyRecordTest(TestCase):
    """An input that returns an empty read before its writer is done, as an
    empty record of a packet socket does. To the program that is the end of
    the input: it takes it as the end once and reads nothing after it."""

    CASES = [
        # (records sent, exit status, standard output, standard error)
        ([b"2 5 ", b"", b"7 "], 1, PROMPT + FIRST_LINE,
         error_line("input ended after 1 of 2 elements")),
        # A number at the end of its record is ended by the empty record.
        ([b"1 5", b"", b"7 "], 0, sorted_output([5]), b""),
        ([b"", b"1 5 "], 1, PROMPT, error_line("input ended before the number of elements")),
    ]

    def test_an_empty_record_ends_the_input(self):
        for records, status, stdout, stderr in self.CASES:
            with self.subTest(records=records):
                sender, receiver = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
                # The sender stays open for the whole run, so another read would wait.
                with sender:
                    for record in records:
                        sender.send(record)
                    with receiver:
                        process = start(COMMAND, stdin=receiver, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
                    with process:
                        result = communicate(process, "waited for input after an empty record")
                self.assertEqual((process.returncode, *result), (status, stdout, stderr))


@unittest.skipIf(not hasattr(socket, "SOCK_SEQPACKET"), "this system has no packet sockets")
class PieceByPieceTest(TestCase):
    """Numbers split across reads of the input. Each piece is one record of a
    packet socket, which one read returns whole and alone, so that each read
    ends where the case says, whatever the timing."""

    CASES = [
        # (pieces, one a read, exit status, standard output, the error message)
        # A number cut at every place, with and without sign and leading zeros.
        ([b"2 " + number[:cut], number[cut:] + b" 5"], 0, sorted_output([int(number), 5]), None)
        for number in (b"-2147483648", b"+0002147483647", b"1000000000", b"1234567", b"-12")
        for cut in range(1, len(number))
    ] + [
        ([b"3 1 21474", b"83647 -", b"7\n"], 0, sorted_output([-7, 1, 2**31 - 1]), None),
        ([b"2 0000", b"0000", b"5 +", b"9"], 0, sorted_output([5, 9]), None),
        ([b"2 -", b"2147483648 ", b"0"], 0, sorted_output([-(2**31), 0]), None),
        # A read of a single byte is a piece like any other, not the end.
        ([b"1", b" 5"], 0, sorted_output([5]), None),
        # A signed number whose digits fill the sixteen bytes that the fast
        # path looks at after the sign, and go on in the next read.
        ([b"1 -000000000000001", b"2"], 0, sorted_output([-12]), None),
        ([b"1 214748364", b"8"], 1, PROMPT + FIRST_LINE,
         f"element 1 of 1 is out of range {RANGE}"),
        # Far out of range, however the pieces fall.
        ([b"1 " + b"9" * 15, b"9" * 20 + b" "], 1, PROMPT + FIRST_LINE,
         f"element 1 of 1 is out of range {RANGE}"),
        ([b"1 -", b"x"], 1, PROMPT + FIRST_LINE, 'element 1 of 1 is not a whole number: "-x"'),
    ] + [
        # A number that starts just before the buffer is refilled, at each offset.
        (at_read_ends(b"1" + b" " * (READ_SIZE - shift) + b"-2147483648"), 0,
         sorted_output([-(2**31)]), None)
        for shift in range(12)
    ] + [
        (at_read_ends(b"1 " + b"0" * (READ_SIZE - shift) + b"2147483647"), 0,
         sorted_output([2**31 - 1]), None)
        for shift in range(12)
    ]

    @staticmethod
    def run_in_pieces(pieces):
        """The exit status, output and errors of a run given `pieces`, one a read."""
        sender, receiver = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        # Room for every piece at once, and a timeout on each send, which waits
        # only if the program stops reading.
        sender.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1 << 20)
        sender.settimeout(WAIT)
        with sender:
            with receiver:
                process = start(COMMAND, stdin=receiver, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
            with process:
                try:
                    for piece in pieces:
                        sender.send(piece)
                except TimeoutError:
                    process.kill()
                    raise hang("the program stopped reading") from None
                except OSError:
                    pass  # it ended before the last piece; its output says why
                sender.close()  # the end of the input, after the last piece
                stdout, stderr = communicate(process, "the program never ended")
        return process.returncode, stdout, stderr

    def test_numbers_split_across_reads(self):
        for pieces, status, stdout, message in self.CASES:
            with self.subTest(pieces=[piece[-24:] for piece in pieces]):
                outcome = self.run_in_pieces(pieces)
                if started_nothing(*outcome[1:]):
                    outcome = self.run_in_pieces(pieces)
                self.assertEqual(outcome,
                                 (status, stdout, error_line(message) if message else b""))


def on_screen(output):
    """`output` as a terminal shows it, each line end taken to CR LF, as a
    terminal does with the program's output and with the echo of typed keys."""
    return output.replace(b"\n", b"\r\n")


def echoed(keys):
    """What a terminal shows of typed `keys`: all but Ctrl-D, which it takes as
    the end of the input and does not echo."""
    return on_screen(keys.replace(b"\x04", b""))


def typed_screen(keystrokes):
    """The screen once each (awaited output, keys) pair of
    TerminalTest.type_session has shown: each output, then the echo of its
    keys. The terminal echoes keys as they are typed, before the program
    reads them, so the echo of the last keys comes before anything the
    program prints after it."""
    return b"".join(on_screen(awaited) + echoed(keys) for awaited, keys in keystrokes)


@unittest.skipIf(WINDOWS, "a Windows program under wine sees wine's console, not the terminal")
class TerminalTest(TestCase):
    """The screen a person sees: the program's output and the terminal's echo."""

    def type_session(self, keystrokes):
        """Types each (awaited output, keys) pair once the output, as the
        program prints it, has shown, exactly, after the echo of the keys
        before; returns the whole screen and the exit status."""
        primary, secondary = pty.openpty()
        process = start(COMMAND, stdin=secondary, stdout=secondary, stderr=secondary,
                        close_fds=True)
        os.close(secondary)
        self.addCleanup(os.close, primary)
        self.addCleanup(process.wait)
        self.addCleanup(process.kill)
        screen = echo = b""
        for awaited, keys in keystrokes:
            screen = read_until(primary, echo + on_screen(awaited), screen, process)
            os.write(primary, keys)
            echo = echoed(keys)
        screen += read_all(primary)
        return screen, wait(process, "no end after the last keys")

    def test_a_typed_list_is_sorted_on_screen(self):
        screen, status = self.type_session([(PROMPT, b"3\n"), (FIRST_LINE, b"3 1 2\n")])
        self.assertEqual(screen, on_screen(PROMPT + b"3\n" + FIRST_LINE + b"3 1 2\n" + SECOND_LINE +
                                           b"1 2 3 "))
        self.assertEqual(status, 0)

    def test_the_end_of_input_is_waited_for_once(self):
        # After a bad word one Ctrl-D ends the input; after a lone sign, which
        # needs the byte after it, the second does. Neither waits for a third.
        for count, keys, message in [
            (b"1\n", b"x\x04", 'element 1 of 1 is not a whole number: "x"'),
            (b"1\n", b"-\x04\x04", 'element 1 of 1 is not a whole number: "-"'),
            (b"+\x04\x04", None, 'the number of elements is not a whole number: "+"'),
        ]:
            with self.subTest(count=count, keys=keys):
                typed = [(PROMPT, count)] + ([(FIRST_LINE, keys)] if keys else [])
                screen, status = self.type_session(typed)
                self.assertEqual(screen, typed_screen(typed) + on_screen(error_line(message)))
                self.assertEqual(status, 1)

    def test_ending_the_input_early_is_reported(self):
        # Ctrl-D once on an empty line; twice right after typed text, as
        # terminals need; and the input ends at the Ctrl-D even when more is
        # typed after it.
        for keys in [b"1 2\n\x04", b"1 2\x04\x04", b"1 2\x04\x043\n"]:
            with self.subTest(keys=keys):
                typed = [(PROMPT, b"3\n"), (FIRST_LINE, keys)]
                screen, status = self.type_session(typed)
                self.assertEqual(screen, typed_screen(typed) +
                                 on_screen(error_line("input ended after 2 of 3 elements")))
                self.assertEqual(status, 1)


if __name__ == "__main__":
    main()
