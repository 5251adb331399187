#!/usr/bin/env python3
"""End-to-end runs of the built zymapp in a real terminal (tmux, 80 x 25).

Usage: zymapp_e2e.py ZYMAPP RUN, where RUN is one of the names in RUNS.

Each run starts zymapp in its own tmux server (-L) inside a fresh temporary
working directory, types as a user would (arrows, Enter, the answers, a key
at each prompt, Alt-X), waiting for each prompt by polling the screen, and
checks the written file byte for byte, the screen at a few points, the exit
code, and that the terminal is usable again afterwards. A few runs need what
tmux cannot give (the exact bytes sent, a terminal that stops reading): they
run zymapp on a pseudo-terminal of their own (PTY_RUNS).
"""

import fcntl
import os
import pty
import select
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time

WAIT_SECONDS = 15  # for any one thing to appear on the screen
UTF8_ENVIRONMENT = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")


class RunFailed(Exception):
    pass


# ------------------------------------------------------------ the expected files

ADDRESS = [
    " " * 33 + "QuillShade",
    " " * 26 + "ZYMBRAL Public Relations",
    " " * 29 + "4410 Hollow Pine Rd",
    " " * 28 + "Cedarville, XX  00000",
]


def expected_file(kind, a):
    """The bytes of form `kind`'s file (1 distro, 2 courier, 3 artist)."""
    none = a["detail3"] or "NoNE!"
    if kind == 1:
        lines = [
            "ZYMBRAL DiSTRo SiTE APPLiCATioN...", "",
            "ALIAS   : " + a["alias"], "NAME    : " + a["realName"],
            "PHONE # : " + a["homeDetail"], "BBS     : " + a["detail1"],
            "BBSNum  : " + a["detail2"], "NUP     : " + none,
            "MEGS    : " + a["detail4"], "USERS/LD: " + a["detail5"], "",
            "I think I should be a distro site because...", "",
            a["reason1"], a["reason2"], "", "",
            "HOME ADDRESS:" + "_" * 38, "", "CITY/STATE  :" + "_" * 38, "",
            "ZIP CODE    :_____-____", "", "", "",
            "Okay.  You've finished the hard part.  Now, print this application,",
            "write your address on it, and mail it to...",
        ]
    elif kind == 2:
        lines = [
            "ZYMBRAL CoURiER APPLiCATioN...", "",
            "ALIAS       : " + a["alias"], "NAME        : " + a["realName"],
            "PHONE #     : " + a["detail2"], "ADDRESS     : " + a["homeDetail"],
            "City/St/zip : " + a["detail1"], "Affiliations: " + a["detail3"],
            " " * 12 + ": " + a["detail4"], "",
            "I think I should be a courier because...", "",
            a["reason1"], a["reason2"], "", "", "",
            "Okay.  You've finished the hard part.  Now, print this application",
            "and mail it to...",
        ]
    else:
        lines = [
            "ZYMBRAL ARTiST APPLiCATioN...", "",
            "Alias        : " + a["alias"], "Name         : " + a["realName"],
            "Address      : " + a["homeDetail"], "City/St/zip  : " + a["detail1"],
            "Vouchers     : " + none, "Years at Work: " + a["detail4"], "",
            "I think I should be a ZYMBRAL ANSi artist because...", "",
            a["reason1"], a["reason2"], "", "", "",
            "Okay.  You've finished the hard part.  Now, print this application",
            "and mail it to...",
        ]
    return "".join(line + "\r\n" for line in lines + ADDRESS).encode("cp437")


# ------------------------------------------------------------ the forms as typed

ALIAS = "THiS iS YoUR NAME WHEN YoU ARE BBSing"
REAL_NAME = "YoU MUST ENTER iN YoUR REAL NAME HERE"
STREET = "WHAT iS YoUR STREET ADDRESS?"
CITY = "WHAT iS YoUR CiTY,STATE,AND ZiP CoDE?"
GROUPS = "TYPE iN ANY oTHER GRoUPS YoU ARE AFFiLiATED WiTH."

# Per form: the file, and each field's visible prompt (None: the line is
# blank), its (x, y) and the member it fills.
FORMS = {
    1: ("DISTRO.APP", [
        (ALIAS, 15, 6, "alias"),
        (REAL_NAME, 15, 7, "realName"),
        ("PLEASE TYPE iN YoUR HoME TELEPHoNE NUMBER So WE CAN CONTACT YoU", 15, 8, "homeDetail"),
        ("WHAT iS THE NAME oF YoUR BBS AND THE SoFTWARE YoU RUN", 15, 9, "detail1"),
        ("TYPE iN THE BBS'S TELEPHoNE NUMBER", 15, 10, "detail2"),
        ("WHAT iS THE NuP?", 15, 11, "detail3"),
        ("HoW MANY MEGS/GiGS Do YoU HAVE AVAiLiABLE To YoUR BBS?", 15, 12, "detail4"),
        ("TYPE in ToTAL USERS THEN / THEN TYPE iN ToTAL LD USERS", 15, 13, "detail5"),
        (None, 5, 18, "reason1"),
        (None, 5, 19, "reason2"),
    ]),
    2: ("COURIER.APP", [
        (ALIAS, 15, 6, "alias"),
        (REAL_NAME, 15, 7, "realName"),
        (STREET, 15, 8, "homeDetail"),
        (CITY, 15, 9, "detail1"),
        ("TYPE iN YoUR HoME PHoNE # iN CASE WE NEED YOU", 15, 10, "detail2"),
        (GROUPS, 15, 11, "detail3"),
        (GROUPS, 15, 12, "detail4"),
        (None, 5, 17, "reason1"),
        (None, 5, 18, "reason2"),
    ]),
    3: ("ARTIST.APP", [
        (ALIAS, 15, 7, "alias"),
        (REAL_NAME, 15, 8, "realName"),
        (STREET, 15, 9, "homeDetail"),
        (CITY, 15, 10, "detail1"),
        ("TYPE iN ANY PEoPLE WHo WiLL VoUCH FoR YoU.", 15, 11, "detail3"),
        ("HoW MANY YEARS HAVE YoU BEEN AN ANSi ARTiST?", 15, 12, "detail4"),
        (None, 5, 17, "reason1"),
        (None, 5, 18, "reason2"),
    ]),
}

FORM_NAMES = {1: "DiSTRo FoRM", 2: "CoURiER FoRM", 3: "ARTiST FoRM"}
NOTICE = "WRiTiNG YoUR APPLiCATioN..."
FORM_PROMPT = "LiKE...SMASH A KEY"
CLOSING_PROMPT = "PRESS ANY KEY"

# Answers with inner, leading and trailing blanks and characters of code page
# 437 above 127 (typed as UTF-8, stored as code page 437 bytes).
ANSWERS = {
    "alias": "Dr. Überfuß ",
    "realName": "  Ann  Lee",
    "homeDetail": "555-0199 °",
    "detail1": "Dark Side BBS / Renegade",
    "detail2": "555-0142",
    "detail3": "",
    "detail4": "2 GiGS ░▒▓█",
    "detail5": "300/12",
    "reason1": "i CoDE aND i DRaW " * 6,
    "reason2": "é ñ ü  ",
}


# ------------------------------------------------------------ the terminal

class Terminal:
    def __init__(self, zymapp, directory, name, arguments=(), rows=25, before="",
                 interactive=False):
        self.socket = "zym-e2e-%d-%s" % (os.getpid(), name)
        self.directory = directory
        self.zymapp = zymapp
        # The program leaves its process id in "pid"; `before` is shell text
        # put in front of it (a pipe into it, say). After the program: its
        # exit code, then the terminal's modes (renamed into place whole, so a
        # poll never reads half of them), then a shell. `interactive` types
        # that command line into an interactive shell, with its job control.
        program = " ".join(shlex.quote(word) for word in [zymapp, *arguments])
        start = ("cd %s && %s env LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c 'echo $$ > pid; exec \"$@\"' "
                 "zymapp %s") % (shlex.quote(directory), before, program)
        self.after = "echo $? > rc; stty -a > stty.part; mv stty.part stty; exec sh"
        if not interactive:
            self.tmux("new-session", "-d", "-s", "main", "-x", "80", "-y", str(rows),
                      start + "; " + self.after)
            return
        # A shell goes on with the next command when a job stops: the rest is
        # typed once the program has ended (finish_interactive).
        self.tmux("new-session", "-d", "-s", "main", "-x", "80", "-y", str(rows),
                  "exec bash --norc --noprofile -i")
        self.type(start)
        self.keys("Enter")

    def finish_interactive(self):
        self.type(self.after)
        self.keys("Enter")

    def tmux(self, *args):
        result = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                                capture_output=True, text=True, env=UTF8_ENVIRONMENT)
        if result.returncode != 0:
            raise RunFailed("tmux %s: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True,
                       env=UTF8_ENVIRONMENT)

    def rows(self):
        lines = self.tmux("capture-pane", "-p", "-t", "main").split("\n")[:25]
        return [line.ljust(80) for line in lines + [""] * (25 - len(lines))]

    def text(self, x, y, length):
        return self.rows()[y - 1][x - 1:x - 1 + length]

    def cursor(self):
        x, y, shown = self.tmux("display", "-p", "-t", "main",
                                "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(x) + 1, int(y) + 1, shown == "1"

    def keys(self, *names):
        self.tmux("send-keys", "-t", "main", *names)

    def type(self, text):
        if text:
            self.tmux("send-keys", "-t", "main", "-l", "--", text)

    def wait(self, what, check, seconds=WAIT_SECONDS):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if check():
                return
            time.sleep(0.02)
        raise RunFailed("waited %ds for %s; the screen:\n%s" % (seconds, what, "\n".join(self.rows())))

    def wait_text(self, x, y, text):
        self.wait(repr(text) + " at (%d, %d)" % (x, y), lambda: self.text(x, y, len(text)) == text)

    def wait_in_row(self, y, text):
        self.wait(repr(text) + " on row %d" % y, lambda: text in self.rows()[y - 1])

    def file(self, name):
        path = os.path.join(self.directory, name)
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()


class Pty:
    """zymapp on a pseudo-terminal of 80 x 25 that the test reads itself."""

    def __init__(self, zymapp, directory, stdin=None, environment=UTF8_ENVIRONMENT,
                 stdin_closed=False):
        self.master, self.slave = pty.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.modes = termios.tcgetattr(self.slave)
        self.output = b""
        self.process = subprocess.Popen(
            [zymapp], cwd=directory, stdin=self.slave if stdin is None else stdin,
            stdout=self.slave, stderr=self.slave, env=environment, start_new_session=True,
            preexec_fn=(lambda: os.close(0)) if stdin_closed else None)

    def read(self, seconds):
        """Reads what the program sends within `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                return
            try:
                self.output += os.read(self.master, 65536)
            except OSError:  # the program has ended and closed its side
                return

    def read_until(self, what, seconds=WAIT_SECONDS):
        deadline = time.monotonic() + seconds
        while what not in self.output and time.monotonic() < deadline:
            self.read(0.05)
        expect(what in self.output, "waited %gs for %r; the last bytes sent:\n%r" % (
            seconds, what, self.output[-300:]))

    def keys(self, data):
        os.write(self.master, data)

    def stall(self):
        """Fills the terminal's output buffer, as a terminal that stops reading
        does: the program's next write cannot go through."""
        writer = os.open(os.ttyname(self.slave), os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
        try:
            while True:  # until a pause frees no more room
                written = 0
                try:
                    while True:
                        written += os.write(writer, b"." * 64)
                except BlockingIOError:
                    pass
                if written == 0:
                    return
                time.sleep(0.05)
        finally:
            os.close(writer)

    def ended(self, seconds=WAIT_SECONDS):
        """The exit status once the program has ended (-N for signal N), or None."""
        try:
            return self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return None

    def check_modes_back(self):
        modes = termios.tcgetattr(self.slave)
        expect(modes == self.modes, "the terminal's modes are not put back: %r, not %r" % (
            modes, self.modes))

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        os.close(self.master)
        os.close(self.slave)


def expect(condition, message):
    if not condition:
        raise RunFailed(message)


def wait_for(what, check, seconds=WAIT_SECONDS, describe=lambda: ""):
    """Waits until `check()` gives a true value, and returns it."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.02)
    raise RunFailed("waited %gs for %s%s" % (seconds, what, describe()))


def free_port():
    """A loopback port free a moment ago."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


# ------------------------------------------------------------ the steps

def wait_for_menu(term):
    for index, name in FORM_NAMES.items():
        term.wait_text(36, 15 + index, name)
    term.wait("the cursor hidden at the menu", lambda: not term.cursor()[2])


def choose_form(term, kind):
    for _ in range(kind - 1):
        term.keys("Down")
    term.keys("Enter")


def type_fields(term, kind, answers, before_typing=lambda member: None):
    """Types `answers` into every field of form `kind`, each once its prompt
    shows (term: anything that waits, reads the screen and types, as a
    Terminal does); returns the form's file name."""
    name, fields = FORMS[kind]
    term.wait_text(80 - len(FORM_NAMES[kind]), 4 if kind != 3 else 5, FORM_NAMES[kind])
    for prompt, x, y, member in fields:
        visible = prompt or ""
        term.wait("field %s at (%d, %d)" % (member, x, y),
                  lambda: term.cursor()[:2] == (x, y) and term.text(9, 23, 64) == visible.ljust(64))
        before_typing(member)
        term.type(answers[member])
        term.wait_text(x, y, answers[member][:80 - x + 1])
        term.keys("Enter")
    return name


def fill_form(term, kind):
    """Types every field of form `kind` at its prompt, checking the file on
    the way; returns the file's name and the answers."""
    name = FORMS[kind][0]
    answers = {member: "" for member in ANSWERS}

    def check(member):
        expect(term.cursor()[2], "the cursor is hidden at field " + member)
        if kind != 1 and not answers["alias"]:
            expect(term.file(name) == b"", "%s is not there and empty while the form waits" % name)
        if kind == 1:
            expect(term.file(name) is None, "DISTRO.APP made before the last field")
        answers[member] = ANSWERS[member]

    type_fields(term, kind, ANSWERS, check)
    return name, answers


def finish_form(term, kind, name, answers):
    term.wait_in_row(1, FORM_PROMPT)
    written = term.file(name)
    expected = expected_file(kind, answers)
    expect(written == expected, "%s holds\n%r\nnot\n%r" % (name, written, expected))
    term.keys("k")
    wait_for_menu(term)


def leave(term, *exit_keys):
    term.keys(*exit_keys)
    term.wait_in_row(23, CLOSING_PROMPT)
    term.keys("k")
    check_ended(term, "0")


def check_ended(term, code):
    term.wait("the program's end", lambda: term.file("stty") is not None)
    expect(term.file("rc").decode().strip() == code, "exit code %r, not %s" % (term.file("rc"), code))
    modes = term.file("stty").decode().split()
    for mode in ("icanon", "echo", "icrnl", "opost", "isig"):
        expect(mode in modes, "the terminal is left without %s: %s" % (mode, " ".join(modes)))
    expect(term.cursor()[2], "the cursor is left hidden")
    term.type("echo usable > usable")
    term.keys("Enter")
    term.wait("the shell to run a typed command", lambda: term.file("usable") == b"usable\n")


def run_form(term, kind, exit_keys):
    wait_for_menu(term)
    choose_form(term, kind)
    name, answers = fill_form(term, kind)
    finish_form(term, kind, name, answers)
    leave(term, *exit_keys)


def run_distro(term):
    run_form(term, 1, ["M-x"])


def run_courier(term):
    run_form(term, 2, ["Escape", "x"])


def run_artist_via_side_screens(term):
    wait_for_menu(term)
    term.keys("F1")
    term.wait_in_row(18, "HiT ME!")
    term.keys("k")
    wait_for_menu(term)
    term.keys("M-a")
    term.wait_in_row(23, "LiKE...MAiM A KEY")
    term.keys("k")
    wait_for_menu(term)
    term.type("\u00a0")
    term.wait_in_row(25, "SEASoNS iN THE ABySS!")
    term.keys("k")
    run_form(term, 3, ["M-x"])


def check_failure_line(rows, line):
    """The line on standard error stands on a row of its own, after the
    report, with nothing of the picture beside it."""
    found = [row for row in rows if "zymapp: " in row]
    expect(len(found) == 1 and found[0].rstrip() == line,
           "the failure line is not on a row of its own:\n" + "\n".join(rows))
    report = next(y for y, row in enumerate(rows) if row.startswith("Runtime error"))
    expect(rows.index(found[0]) == report + 1, "the failure line does not follow the report")


def run_courier_file_refused(term, stderr_shown=True):
    os.mkdir(os.path.join(term.directory, "COURIER.APP"))
    wait_for_menu(term)
    choose_form(term, 2)
    term.wait("the run-time error", lambda: term.file("stty") is not None)
    rows = term.rows()
    expect(any(row.startswith("Runtime error 005 at 0001:0000.") for row in rows),
           "no report on the screen:\n" + "\n".join(rows))
    expect(not any(ALIAS in row for row in rows), "the first prompt was shown")
    if stderr_shown:
        check_failure_line(rows, "zymapp: cannot create COURIER.APP: Is a directory")
    check_ended(term, "5")


def run_ended_by_signal(term, signal, code):
    wait_for_menu(term)
    pid = int(term.file("pid"))
    os.kill(pid, signal)
    check_ended(term, code)
    expect(term.text(36, 16, 11) == FORM_NAMES[1], "the screen was not left as it was")


def run_sigterm(term):
    run_ended_by_signal(term, signal.SIGTERM, "143")


def run_sighup(term):
    run_ended_by_signal(term, signal.SIGHUP, "129")


def run_sigint(term):
    run_ended_by_signal(term, signal.SIGINT, "130")


def run_break_at_prompt(term):
    """Ctrl-C typed while the about screen drops in waits until the prompt
    switches a light on: the break ends the program with 255, the prompt
    left on the screen."""
    wait_for_menu(term)
    term.keys("M-a", "C-c")
    check_ended(term, "255")
    expect(any("LiKE...MAiM A KEY" in row for row in term.rows()), "the prompt was not left")


def run_too_small(term):
    term.wait("the program's end", lambda: term.file("stty") is not None)
    rows = term.rows()
    expect(any("zymapp: the terminal is 80 x 24; zymapp needs at least 80 x 25" in row
               for row in rows), "no message:\n" + "\n".join(rows))
    expect(not any(FORM_NAMES[1] in row for row in rows), "the menu was drawn")
    check_ended(term, "1")


def run_version_inline(term):
    term.wait("the program's end", lambda: term.file("stty") is not None)
    rows = term.rows()
    expect(rows[0].rstrip() == "before" and rows[1].strip() == "" and
           rows[2].startswith("ZYMBRAL Application Generator v 1.0 - REViSiON D"),
           "the version lines do not follow the shell's output:\n" + "\n".join(rows[:6]))
    check_ended(term, "0")


def run_input_ends(term):
    """Keys from a pipe or a file, the screen on the terminal: the menu is
    drawn as in a run with the keys from the terminal (the terminal is in the
    modes the screen is drawn for), then the input's end stops the program."""
    term.wait("the program's end", lambda: term.file("stty") is not None)
    rows = term.rows()
    ended = [index for index, row in enumerate(rows) if "zymapp: input ended; stopping" in row]
    expect(ended, "no message:\n" + "\n".join(rows))
    directory = tempfile.mkdtemp(prefix="zymapp-e2e-")
    normal = Terminal(term.zymapp, directory, os.path.basename(term.socket) + "-keys")
    try:
        wait_for_menu(normal)
        menu = normal.rows()
    finally:
        normal.close()
        shutil.rmtree(directory, ignore_errors=True)
    above = ended[0]
    expect(above >= 16 and rows[:above] == menu[:above],
           "the screen above the message is not the menu:\n%s\nnot:\n%s" % (
               "\n".join(rows[:above]), "\n".join(menu[:above])))
    check_ended(term, "1")


def run_courier_file_size_limit(term):
    """A file-size limit of 32 bytes, the length of the courier file's first
    line: the second line's write fails (EFBIG), which is 101 like a full
    disk, never a kill that leaves the terminal raw."""
    wait_for_menu(term)
    choose_form(term, 2)
    fill_form(term, 2)
    term.wait("the run-time error", lambda: term.file("stty") is not None)
    rows = term.rows()
    expect(any(row.startswith("Runtime error 101 at 0002:0002.") for row in rows),
           "no report on the screen:\n" + "\n".join(rows))
    expect(term.file("COURIER.APP") == b"ZYMBRAL CoURiER APPLiCATioN...\r\n",
           "COURIER.APP holds %r" % term.file("COURIER.APP"))
    check_failure_line(rows, "zymapp: cannot write line 2 of COURIER.APP: File too large")
    check_ended(term, "101")


def run_stopped_and_continued(term):
    """Stopped from outside, the program gives the terminal back to the shell,
    which works as usual; brought back with fg, it takes the terminal again,
    draws its screen anew and goes on."""
    wait_for_menu(term)
    os.kill(int(term.file("pid")), signal.SIGTSTP)
    term.wait("the shell's job message", lambda: any("Stopped" in row for row in term.rows()))
    expect(term.cursor()[2], "the cursor is hidden in the shell")
    term.type("echo usable > stopped")
    term.keys("Enter")
    term.wait("the shell to run a command", lambda: term.file("stopped") == b"usable\n")
    term.type("fg")
    term.keys("Enter")
    term.wait("the screen drawn anew", lambda: not any("Stopped" in row or "fg" in row
                                                       for row in term.rows()))
    wait_for_menu(term)
    choose_form(term, 2)
    term.wait_text(68, 4, FORM_NAMES[2])
    term.keys("C-c")  # a field ignores it
    name, answers = fill_form(term, 2)
    finish_form(term, 2, name, answers)
    term.keys("M-x")
    term.wait_in_row(23, CLOSING_PROMPT)
    term.keys("k")
    term.wait("the shell's prompt after the program", lambda: "$" in term.rows()[23]
              or "#" in term.rows()[23] or "#" in term.rows()[24])
    term.finish_interactive()
    check_ended(term, "0")


def run_input_not_a_terminal(zymapp, directory):
    term = Pty(zymapp, directory, stdin=subprocess.DEVNULL)
    try:
        code = term.ended()
        term.read(0.5)
        expect(code == 1, "exit code %r, not 1" % code)
        expect(b"zymapp: input ended; stopping" in term.output, "no message: %r" % term.output[-300:])
        # Without raw mode the xterm Meta mode is not the program's to switch.
        expect(term.output.count(b"\x1b[?1036h") == term.output.count(b"\x1b[?1036l"),
               "mode 1036 switched on and not off again")
    finally:
        term.close()


def run_input_closed(zymapp, directory):
    """Standard input closed at start is no terminal: the program says so and
    ends, rather than taking descriptor 0 for a pipe of its own."""
    term = Pty(zymapp, directory, stdin_closed=True)
    try:
        code = term.ended(5)
        term.read(0.5)
        expect(code == 1, "exit status %r, not 1" % code)
        expect(b"zymapp: standard input is closed, not a terminal" in term.output,
               "no message: %r" % term.output[-300:])
        expect(FORM_NAMES[1].encode() not in term.output, "the menu was drawn")
    finally:
        term.close()


def run_unknown_utf8_locale(zymapp, directory):
    # A locale that names UTF-8 but is not installed still means a UTF-8 terminal.
    environment = dict(os.environ, LANG="xx_XX.UTF-8")
    environment.pop("LC_ALL", None)
    environment.pop("LC_CTYPE", None)
    term = Pty(zymapp, directory, environment=environment)
    try:
        term.read_until(FORM_NAMES[3].encode())
        expect(b"\xe2\x96\x84" in term.output and b"\xdc" not in term.output,
               "the menu is not sent in UTF-8: %r" % term.output[:300])
    finally:
        term.close()


def run_stalled_terminal(zymapp, directory):
    term = Pty(zymapp, directory)
    try:
        term.read_until(FORM_NAMES[3].encode())
        term.read(0.3)
        # A resize while the program's write is stuck: redrawn once the
        # terminal reads again, without waiting for a key.
        term.stall()
        term.keys(b"\x1b[B")
        time.sleep(0.3)
        os.kill(term.process.pid, signal.SIGWINCH)
        time.sleep(0.1)
        term.output = b""
        term.read_until(b"\x1b[2J", seconds=3)
        # SIGTERM while the write is stuck still ends the program, the
        # terminal's modes put back.
        term.read(0.3)
        term.stall()
        term.keys(b"\x1b[B")
        time.sleep(0.3)
        os.kill(term.process.pid, signal.SIGTERM)
        code = term.ended(3)
        expect(code == -signal.SIGTERM, "exit status %r, not killed by SIGTERM" % code)
        term.check_modes_back()
    finally:
        term.close()


# Runs on a pseudo-terminal of their own: run(zymapp, directory).
PTY_RUNS = {
    "input_not_a_terminal": run_input_not_a_terminal,
    "input_closed": run_input_closed,
    "unknown_utf8_locale": run_unknown_utf8_locale,
    "stalled_terminal": run_stalled_terminal,
}

# Runs that need the program started another way: arguments, rows, shell text before it.
STARTS = {
    "too_small": {"rows": 24},
    "version_inline": {"arguments": ["/?"], "before": "echo before;"},
    "input_ends": {"before": ": |"},
    "input_from_null": {"before": "</dev/null"},
    "input_ends_later": {"before": "(sleep 2; printf P) |"},
    "courier_file_refused_stderr_full": {"before": "2>/dev/full"},
    "courier_file_size_limit": {"before": "prlimit --fsize=32"},
    # A host's notification variable naming the terminal: nothing is written
    # there and nothing waits for an answer from it.
    "courier_notify_fd_not_a_socket": {"before": "env ZYMAPP_NOTIFY_FD=2"},
    # A shell with job control, which the program is stopped to and continued from.
    "stopped_and_continued": {"interactive": True},
}

RUNS = {
    "distro": run_distro,
    "courier": run_courier,
    "artist_via_side_screens": run_artist_via_side_screens,
    "courier_file_refused": run_courier_file_refused,
    # Standard error that takes nothing: the report and exit code still stand.
    "courier_file_refused_stderr_full": lambda term: run_courier_file_refused(term, False),
    "sigterm": run_sigterm,
    "sighup": run_sighup,
    "sigint": run_sigint,
    "break_at_prompt": run_break_at_prompt,
    "too_small": run_too_small,
    "version_inline": run_version_inline,
    "input_ends": run_input_ends,
    "input_from_null": run_input_ends,
    "input_ends_later": run_input_ends,
    "courier_file_size_limit": run_courier_file_size_limit,
    "courier_notify_fd_not_a_socket": run_courier,
    "stopped_and_continued": run_stopped_and_continued,
}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in {**RUNS, **PTY_RUNS}:
        sys.exit("usage: zymapp_e2e.py ZYMAPP {%s}" % ",".join([*RUNS, *PTY_RUNS]))
    zymapp, run = os.path.abspath(sys.argv[1]), sys.argv[2]
    directory = tempfile.mkdtemp(prefix="zymapp-e2e-")
    term = None
    try:
        if run in PTY_RUNS:
            PTY_RUNS[run](zymapp, directory)
        else:
            term = Terminal(zymapp, directory, run, **STARTS.get(run, {}))
            RUNS[run](term)
    except RunFailed as failure:
        print("FAILED %s: %s" % (run, failure))
        sys.exit(1)
    finally:
        if term:
            term.close()
        shutil.rmtree(directory, ignore_errors=True)
    print("passed " + run)


if __name__ == "__main__":
    main()
