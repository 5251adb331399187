#!/usr/bin/python3
"""End-to-end runs of zymapp-telnet with real parts.

Usage: host_e2e.py ZYMAPP_TELNET ZYMAPP RUN [--no-memory-limit]

The telnet runs start the host the way a system does, one process per
connection: systemd-socket-activate --accept --inetd on a free loopback port.
Callers are Debian's telnet client in tmux, or scripted callers: a socket
speaking telnet whose screen is kept by pyte, a terminal emulator. Door runs
start the host as a board does, with a DOOR32.SYS over a socket pair or on a
pseudo-terminal; the web run over two pipes, as websocketd gives them.

Every run checks what was delivered to the spool byte for byte, that the
session's log line says how it went, and that no working directory and no
program process is left behind.
"""

import base64
import codecs
import fcntl
import hashlib
import os
import pty
import re
import resource
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import zymapp_e2e as local  # noqa: E402
from zymapp_e2e import (ANSWERS, CLOSING_PROMPT, FORM_PROMPT, FORMS,  # noqa: E402
                        RunFailed, expect, expected_file, free_port)

import pyte  # noqa: E402

WAIT_SECONDS = 20
IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, ECHO, SGA, TTYPE, NAWS = 0, 1, 3, 24, 31

KEYS = {"Enter": b"\r", "Down": b"\x1b[B", "Up": b"\x1b[A", "Escape": b"\x1b", "M-x": b"\x1bx",
        "k": b"k", "F1": b"\x1bOP"}


def wait_for(what, check, seconds=WAIT_SECONDS, describe=lambda: ""):
    return local.wait_for(what, check, seconds, lambda: " " + describe())


# ------------------------------------------------------------ the host and its traces

class Place:
    """A run's own spool and working-directory base."""

    def __init__(self, root):
        self.root = root
        self.spool = os.path.join(root, "spool")
        self.work = os.path.join(root, "work")
        os.mkdir(self.work)

    def delivered(self):
        new = os.path.join(self.spool, "new")
        names = sorted(os.listdir(new)) if os.path.isdir(new) else []
        files = {}
        for name in names:
            with open(os.path.join(new, name), "rb") as f:
                files[name] = f.read()
        return files

    def check_clean(self):
        expect(os.listdir(self.work) == [], "working directories left: %r" % os.listdir(self.work))
        tmp = os.path.join(self.spool, "tmp")
        expect(not os.path.isdir(tmp) or os.listdir(tmp) == [], "copies left in tmp/")
        expect(programs_in(self.work) == [], "programs left: %r" % programs_in(self.work))


def programs_in(base):
    """Processes whose working directory lies under `base`."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.readlink("/proc/%s/cwd" % pid).startswith(base + "/"):
                found.append(int(pid))
        except OSError:
            pass
    return found


def host_arguments(place, options, extra, find_program=False):
    arguments = ["--spool", place.spool, "--work-dir", place.work]
    if not find_program:
        arguments += ["--program", options.zymapp]
    if options.no_memory_limit:
        arguments += ["--memory", "0"]
    return arguments + list(extra)


class Serving:
    """What the servers of these runs share: the process that serves, its
    text and the session log lines in it (`sessions`, from each server)."""

    def wait_sessions(self, count, seconds=WAIT_SECONDS):
        wait_for("%d session log lines" % count, lambda: len(self.sessions()) >= count, seconds,
                 lambda: self.text()[-2000:])
        return self.sessions()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()


class Server(Serving):
    """zymapp-telnet behind systemd-socket-activate on 127.0.0.1."""

    def __init__(self, place, options, *extra, find_program=False):
        self.log = os.path.join(place.root, "server.log")
        for _ in range(5):
            self.port = free_port()
            with open(self.log, "wb") as log:
                self.process = subprocess.Popen(
                    ["systemd-socket-activate", "-l", "127.0.0.1:%d" % self.port, "--accept",
                     "--inetd", options.host, *host_arguments(place, options, extra, find_program)],
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
            wait_for("the listening socket", lambda: "Listening on" in self.text() or
                     self.process.poll() is not None)
            if self.process.poll() is None:
                return
        raise RunFailed("systemd-socket-activate did not listen: " + self.text())

    def text(self):
        with open(self.log, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def sessions(self):
        return [line for line in self.text().splitlines() if line.startswith("zymapp-telnet: session=")]


# ------------------------------------------------------------ a scripted caller

class TerminalScreen(pyte.Screen):
    """pyte's screen made to behave as real terminals do where the program's
    row moves rely on it: after a character in the last column the cursor
    stays on that column, so that a move left or an erase counts from there
    (the program never writes on across the edge); and a scroll region set
    without parameters is the whole screen again."""

    def draw(self, data):
        super().draw(data)
        self.cursor.x = min(self.cursor.x, self.columns - 1)

    def set_margins(self, top=None, bottom=None, *args, **kwargs):
        if not top and not bottom:
            self.margins = None
            self.cursor_position()
            return
        super().set_margins(top, bottom, *args, **kwargs)


class Caller:
    """A telnet caller on a socket (or any pair of descriptors) with a pyte
    screen of `columns` x `rows`. It answers the host's requests as a
    terminal program does, naming `terminal_type` (None: it refuses the
    option) and its size. Without `telnet`, a caller at a terminal: every
    byte is data both ways. With a `rate` it reads that many bytes a second,
    as a caller on a slow line does."""

    def __init__(self, read_fd, write_fd, terminal_type="XTERM", utf8=True, columns=80, rows=25,
                 negotiate=True, telnet=True, rate=0):
        self.read_fd, self.write_fd = read_fd, write_fd
        self.rate = rate
        self.terminal_type, self.utf8, self.negotiate = terminal_type, utf8, negotiate
        self.telnet = telnet
        self.size = (columns, rows)
        self.screen = TerminalScreen(80, 25)
        self.stream = pyte.Stream(self.screen)
        self.raw = b""          # every data byte received, telnet taken out
        self.wire = b""         # every byte received
        self.commands = []      # (verb, option) the host sent
        self.closed = False
        self.lock = threading.Lock()
        self.state = "data"
        self.sub = b""
        self.decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self.reading = threading.Event()  # cleared: the caller stops reading
        self.reading.set()
        self.keep_screen = True
        self.thread = threading.Thread(target=self.receive, daemon=True)
        self.thread.start()

    # --- receiving
    def receive(self):
        budget, last = 0.0, time.monotonic()
        while True:
            self.reading.wait()
            if self.rate:  # at most a twentieth of a second's bytes at once
                now = time.monotonic()
                budget, last = min(budget + (now - last) * self.rate, self.rate / 20 + 1), now
                if budget < 1:
                    time.sleep((1 - budget) / self.rate)
                    continue
            try:
                chunk = os.read(self.read_fd, int(budget) if self.rate else 65536)
            except OSError:
                chunk = b""
            budget -= len(chunk)
            if not chunk:
                with self.lock:
                    self.closed = True
                self.arrived(chunk)
                return
            with self.lock:
                self.wire += chunk
                self.take(chunk)
            self.arrived(chunk)

    def arrived(self, chunk):
        """After each chunk taken in (b"": the connection's end)."""

    def take(self, chunk):
        data = bytearray()
        for byte in chunk:
            if not self.telnet:
                data.append(byte)
            elif self.state == "data":
                if byte == IAC:
                    self.state = "iac"
                else:
                    data.append(byte)
            elif self.state == "iac":
                if byte == IAC:
                    data.append(IAC)
                    self.state = "data"
                elif byte in (WILL, WONT, DO, DONT):
                    self.verb = byte
                    self.state = "option"
                elif byte == SB:
                    self.sub = b""
                    self.state = "sb"
                else:
                    self.state = "data"
            elif self.state == "option":
                self.commands.append((self.verb, byte))
                self.answer(self.verb, byte)
                self.state = "data"
            elif self.state == "sb":
                if byte == IAC:
                    self.state = "sb-iac"
                else:
                    self.sub += bytes([byte])
            elif self.state == "sb-iac":
                if byte == SE:
                    if self.sub == bytes([TTYPE, 1]) and self.terminal_type:
                        self.send_raw(bytes([IAC, SB, TTYPE, 0]) + self.terminal_type.encode() +
                                      bytes([IAC, SE]))
                    self.state = "data"
                else:
                    self.sub += bytes([byte])
                    self.state = "sb"
        self.raw += bytes(data)
        if self.keep_screen:
            text = self.decoder.decode(bytes(data)) if self.utf8 else bytes(data).decode("cp437")
            self.stream.feed(text)

    def answer(self, verb, option):
        if not self.negotiate:
            return
        if verb == DO:
            if option == NAWS:
                self.send_raw(bytes([IAC, WILL, NAWS]))
                self.send_size(*self.size)
            elif option == TTYPE:
                self.send_raw(bytes([IAC, WILL if self.terminal_type else WONT, TTYPE]))
            elif option == BINARY:
                self.send_raw(bytes([IAC, WILL, BINARY]))
            else:
                self.send_raw(bytes([IAC, WONT, option]))
        elif verb == WILL:
            self.send_raw(bytes([IAC, DO if option in (ECHO, SGA, BINARY) else DONT, option]))

    # --- sending
    def send_raw(self, data):
        try:
            os.write(self.write_fd, data)
        except OSError:
            pass

    def send_size(self, columns, rows):
        self.size = (columns, rows)
        body = struct.pack(">HH", columns, rows).replace(b"\xff", b"\xff\xff")
        self.send_raw(bytes([IAC, SB, NAWS]) + body + bytes([IAC, SE]))

    def type(self, text):
        data = text.encode("utf-8") if self.utf8 else text.encode("cp437")
        self.send_raw(data.replace(b"\xff", b"\xff\xff") if self.telnet else data)

    def keys(self, *names):
        for name in names:
            self.send_raw(KEYS[name])

    # --- the screen, as zymapp_e2e.Terminal shows it
    def rows(self):
        with self.lock:
            return [line.ljust(80) for line in self.screen.display]

    def text(self, x, y, length):
        return self.rows()[y - 1][x - 1:x - 1 + length]

    def cursor(self):
        with self.lock:
            return self.screen.cursor.x + 1, self.screen.cursor.y + 1, not self.screen.cursor.hidden

    def wait(self, what, check, seconds=WAIT_SECONDS):
        wait_for(what, check, seconds, lambda: "; the screen:\n" + "\n".join(self.rows()))

    def wait_text(self, x, y, text):
        self.wait(repr(text) + " at (%d, %d)" % (x, y), lambda: self.text(x, y, len(text)) == text)

    def wait_in_row(self, y, text):
        self.wait(repr(text) + " on row %d" % y, lambda: text in self.rows()[y - 1])

    def wait_closed(self, seconds=WAIT_SECONDS):
        wait_for("the host to close the connection", lambda: self.closed, seconds)


def small_buffer_socket(receive_buffer):
    """A TCP socket whose receive buffer is `receive_buffer` bytes (None: the
    system's own, which grows to megabytes)."""
    sock = socket.socket()
    if receive_buffer:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    return sock


# A slow line's receive buffer, as a modem-to-telnet bridge's.
LINE_RECEIVE_BUFFER = 2048


def connect(server, receive_buffer=None, kind=None, **caller):
    """A caller of `kind` (default Caller); one with a `rate` has a slow
    line's receive buffer unless told otherwise."""
    sock = small_buffer_socket(receive_buffer or (LINE_RECEIVE_BUFFER if caller.get("rate") else None))
    sock.connect(("127.0.0.1", server.port))
    c = (kind or Caller)(sock.fileno(), sock.fileno(), **caller)
    c.socket = sock
    return c


def fill(term, kind, answers):
    """Types `answers` into form `kind` at each prompt (term: a Caller or a
    zymapp_e2e.Terminal); returns the file the program must write."""
    given = {member: "" for member in ANSWERS}
    for _, _, _, member in FORMS[kind][1]:
        given[member] = answers[member]
    name = local.type_fields(term, kind, answers)
    term.wait_in_row(1, FORM_PROMPT)
    term.keys("k")
    local.wait_for_menu(term)
    return name, expected_file(kind, given)


def leave(term):
    term.keys("M-x")
    term.wait_in_row(23, CLOSING_PROMPT)
    term.keys("k")


def log_field(line, key):
    match = re.search(r"\b%s=(\"[^\"]*\"|\S+)" % key, line)
    return match.group(1).strip('"') if match else None


def expect_log(line, **fields):
    for key, value in fields.items():
        got = log_field(line, key)
        expect(got == value, "log %s=%r, not %r: %s" % (key, got, value, line))


# ------------------------------------------------------------ the runs

def run_courier_telnet_client(place, options):
    """Debian's telnet in tmux fills in the courier form; the delivered file
    is byte-identical to the one a local run in tmux writes."""
    local_dir = os.path.join(place.root, "local")
    os.mkdir(local_dir)
    term = local.Terminal(options.zymapp, local_dir, "local-%d" % os.getpid())
    try:
        local.wait_for_menu(term)
        local.choose_form(term, 2)
        fill(term, 2, ANSWERS)
        local_file = term.file("COURIER.APP")
    finally:
        term.close()
    expect(local_file == expected_file(2, ANSWERS), "the local run wrote %r" % local_file)

    server = Server(place, options)
    telnet_dir = os.path.join(place.root, "telnet")
    os.mkdir(telnet_dir)
    term = local.Terminal("telnet", telnet_dir, "telnet-%d" % os.getpid(),
                          arguments=["127.0.0.1", str(server.port)])
    try:
        local.wait_for_menu(term)
        local.choose_form(term, 2)
        fill(term, 2, ANSWERS)
        leave(term)
        term.wait("telnet to end", lambda: term.file("rc") is not None)
        line = server.wait_sessions(1)[0]
    finally:
        term.close()
        server.stop()
    files = place.delivered()
    expect(len(files) == 1, "delivered: %r" % list(files))
    name, data = next(iter(files.items()))
    expect(re.fullmatch(r"\d{8}T\d{6}Z\.s\d+\.1\.COURIER\.APP", name), "spool name " + name)
    expect(data == local_file, "delivered\n%r\nnot the local run's\n%r" % (data, local_file))
    expect_log(line, mode="telnet", encoding="utf-8", delivered="1", files=name,
               end="program ended (exit 0)")
    expect(log_field(line, "peer").startswith("127.0.0.1:"), line)
    expect(log_field(line, "terminal") not in (None, "-"), line)
    place.check_clean()


def run_hang_up_mid_form(place, options):
    """The telnet client goes away in the middle of the courier form (whose
    file the program has already made): nothing is delivered, the program is
    killed, its directory removed."""
    server = Server(place, options)
    directory = os.path.join(place.root, "term")
    os.mkdir(directory)
    term = local.Terminal("telnet", directory, "hangup-%d" % os.getpid(),
                          arguments=["127.0.0.1", str(server.port)])
    try:
        local.wait_for_menu(term)
        local.choose_form(term, 2)
        term.wait("the first field", lambda: term.cursor()[:2] == (15, 6))
        term.type("Half an alias")
        term.wait_text(15, 6, "Half an alias")
        running = programs_in(place.work)
        expect(len(running) == 1, "programs running: %r" % running)
        workdirs = os.listdir(place.work)
        expect(len(workdirs) == 1 and
               os.listdir(os.path.join(place.work, workdirs[0])) == ["COURIER.APP"],
               "the working directory holds %r" % workdirs)
    finally:
        term.close()  # telnet's terminal goes: telnet ends and the connection closes
    line = server.wait_sessions(1)[0]
    server.stop()
    expect_log(line, delivered="0", end="caller hung up")
    expect(place.delivered() == {}, "delivered: %r" % list(place.delivered()))
    expect(all(not os.path.exists("/proc/%d" % pid) for pid in running), "the program lives on")
    place.check_clean()


def run_naws_resize(place, options):
    """A telnet client in a window of 80 x 24 is told in words and the program
    waits; made 80 x 25, the program starts; made larger, it goes on."""
    server = Server(place, options)
    directory = os.path.join(place.root, "term")
    os.mkdir(directory)
    term = local.Terminal("telnet", directory, "naws-%d" % os.getpid(),
                          arguments=["127.0.0.1", str(server.port)], rows=24)
    try:
        term.wait("the words about the size",
                  lambda: any("Your window is 80 x 24" in row for row in term.rows()))
        # Broken at blanks to the window's width, no word split between rows.
        rows = term.rows()
        first = next(i for i, row in enumerate(rows) if "Your window is" in row)
        said = " ".join(row.strip() for row in rows[first:first + 3] if row.strip())
        expect(said == TOO_SMALL % (80, 24), "the words came as %r" % rows[first:first + 3])
        expect(programs_in(place.work) == [], "the program started in a small window")
        term.tmux("resize-window", "-t", "main", "-x", "80", "-y", "25")
        local.wait_for_menu(term)
        pid = programs_in(place.work)[0]
        term.tmux("resize-window", "-t", "main", "-x", "100", "-y", "30")
        wait_for("the program's terminal at 100 x 30", lambda: terminal_size(pid) == (100, 30))
        local.wait_for_menu(term)
        leave(term)
        term.wait("telnet to end", lambda: term.file("rc") is not None)
    finally:
        term.close()
    line = server.wait_sessions(1)[0]
    server.stop()
    expect_log(line, delivered="0", end="program ended (exit 0)")
    place.check_clean()


TOO_SMALL = ("Your window is %d x %d. zymapp needs at least 80 x 25: please make the window "
             "larger, and zymapp starts as soon as it is (or hang up).")


def terminal_size(pid):
    """The window size of the terminal process `pid` has as standard input."""
    try:
        fd = os.open("/proc/%d/fd/0" % pid, os.O_RDONLY | os.O_NOCTTY)
    except OSError:
        return None
    try:
        rows, columns = struct.unpack("HHHH", fcntl.ioctl(fd, termios.TIOCGWINSZ, b"\0" * 8))[:2]
        return columns, rows
    finally:
        os.close(fd)


# Answers a raw 8-bit caller types: code page 437 bytes, 255 among them
# (sent as IAC IAC), a 255 inside a reason too.
CP437_ANSWERS = dict(ANSWERS, alias="Dr. \u00fcber\u00a0\u00a0x", reason2="\u00a0 \u2591\u2592\u2593")
SECOND_ANSWERS = dict(ANSWERS, alias="Second Time", detail3="ACiD")


def run_installed(place, options):
    """An installed host (a package's) finds the program installed beside it
    by itself: a caller reaches the menu, fills in the courier form and
    leaves, and the file is delivered."""
    server = Server(place, options, find_program=True)
    caller = connect(server)
    local.wait_for_menu(caller)
    running = [os.readlink("/proc/%d/exe" % pid) for pid in programs_in(place.work)]
    expect(running == [options.zymapp], "the host runs %r, not %s" % (running, options.zymapp))
    local.choose_form(caller, 2)
    _, data = fill(caller, 2, ANSWERS)
    leave(caller)
    caller.wait_closed()
    line = server.wait_sessions(1)[0]
    server.stop()
    expect_log(line, delivered="1", end="program ended (exit 0)")
    expect(list(place.delivered().values()) == [data], "delivered: %r" % place.delivered())
    place.check_clean()


def run_scripted_callers(place, options):
    """A raw 8-bit caller (ANSI-BBS) fills in the courier form twice, with 255
    typed in its answers, and a UTF-8 caller (XTERM) the distro form: each is
    sent its own encoding, and every completion is delivered."""
    server = Server(place, options)
    cases = [("ANSI-BBS", False, [(2, CP437_ANSWERS), (2, SECOND_ANSWERS)]),
             ("XTERM", True, [(1, ANSWERS)])]
    expected = {}
    for terminal_type, utf8, forms in cases:
        caller = connect(server, terminal_type=terminal_type, utf8=utf8)
        local.wait_for_menu(caller)
        if utf8:
            expect(b"\xe2\x96\x84" in caller.raw and b"\xdc" not in caller.raw,
                   "the UTF-8 caller was not sent UTF-8")
        else:
            expect(b"\xdc" in caller.raw and b"\xe2\x96\x84" not in caller.raw,
                   "the 8-bit caller was not sent code page 437")
        for kind, answers in forms:
            local.choose_form(caller, kind)
            name, data = fill(caller, kind, answers)
            expected.setdefault(terminal_type, []).append(data)
        if not utf8:
            # The 255 the program echoed came doubled: the screen shows it.
            expect(b"\xff\xff" in caller.wire, "255 was not doubled in the output")
        leave(caller)
        caller.wait_closed()
    lines = server.wait_sessions(2)
    server.stop()
    files = place.delivered()
    for terminal_type, utf8, forms in cases:
        line = next(l for l in lines if log_field(l, "terminal") == terminal_type)
        expect_log(line, encoding="utf-8" if utf8 else "cp437", delivered=str(len(forms)),
                   end="program ended (exit 0)")
        names = log_field(line, "files").split(",")
        expect([files[n] for n in names] == expected[terminal_type],
               "%s's files differ: %r" % (terminal_type, [files.get(n) for n in names]))
        expect([n.split(".")[2] for n in names] == [str(i + 1) for i in range(len(forms))],
               "delivery numbers: %r" % names)
    expect(b"\xff\xff" in expected["ANSI-BBS"][0], "the test's answer lost its 255s")
    place.check_clean()


def run_twenty_callers(place, options):
    """Twenty scripted callers at once, each its own form and answers: all
    twenty files delivered, each whole and to its own caller's answers."""
    server = Server(place, options)
    failures, expected = [], {}

    def call(number):
        try:
            kind = number % 3 + 1
            answers = dict(ANSWERS, alias="Caller %02d" % number, reason1="number %d" % number)
            caller = connect(server, terminal_type="ANSI" if number % 2 else "XTERM",
                             utf8=number % 2 == 0)
            local.wait_for_menu(caller)
            local.choose_form(caller, kind)
            expected[number] = fill(caller, kind, answers)
            leave(caller)
            caller.wait_closed()
        except Exception as failure:  # reported below, with the caller's number
            failures.append("caller %d: %s" % (number, failure))

    threads = [threading.Thread(target=call, args=(n,)) for n in range(20)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(120)
    expect(not failures, "\n".join(failures))
    lines = server.wait_sessions(20)
    server.stop()
    files = place.delivered()
    expect(len(files) == 20, "%d files delivered" % len(files))
    by_bytes = sorted(files.values())
    expect(by_bytes == sorted(data for _, data in expected.values()),
           "the delivered files are not the twenty callers' own")
    for name, data in files.items():
        number = int(re.search(rb"Caller (\d\d)", data).group(1))
        expect(name.endswith("." + expected[number][0]), "%s holds caller %d's %s" % (
            name, number, expected[number][0]))
    expect(all(log_field(l, "delivered") == "1" for l in lines), "\n".join(lines))
    place.check_clean()


BURNER = "#!/bin/sh\nprintf 'burning\\r\\n'\nwhile :; do :; done\n"


def run_limits(place, options):
    """Each limit ends the session, the caller told why and disconnected, the
    program going with it: no key for the idle limit (2 s here), whether the
    window is resized to and fro meanwhile or not, in the program or in the
    wait for a larger window; keys typed past the session limit (4 s); a
    program that burns its CPU time (1 s) ends by SIGXCPU. The idle and the
    session limit also with a caller on a slow line (which has not even been
    sent the whole menu when the idle limit falls)."""
    burner = os.path.join(place.root, "burner")
    with open(burner, "w") as f:
        f.write(BURNER)
    os.chmod(burner, 0o755)
    idle = b"No key for 2 seconds: this session ends."
    cases = [
        # extra options, the caller's rows, what it waits for (None: the
        # menu), what it does, at least how long, the words, the log's end,
        # the caller's line rate (0: full speed)
        (["--idle", "2"], 25, None, "nothing", 2, idle, "idle limit", 0),
        (["--idle", "2"], 25, None, "resizing", 2, idle, "idle limit", 0),
        (["--idle", "2"], 24, b"Your window is", "resizing", 2, idle, "idle limit", 0),
        (["--idle", "2"], 25, b"", "nothing", 2, idle, "idle limit", SLOW_LINE),
        (["--max-session", "4"], 25, None, "typing", 4,
         b"Time is up: a session lasts at most 4 seconds.", "session limit", 0),
        (["--max-session", "4"], 25, b"", "typing", 4,
         b"Time is up: a session lasts at most 4 seconds.", "session limit", SLOW_LINE),
        (["--cpu", "1", "--program", burner], 25, b"burning", "nothing", 1,
         b"zymapp has used up the computing time a session may take",
         "program killed by signal 24 (CPU limit)", 0),
    ]
    for extra, rows, ready, action, least, words, end, rate in cases:
        what = "%s %s at %d B/s" % (" ".join(extra[:2]), action, rate)
        server = Server(place, options, *extra)
        started = time.monotonic()
        caller = connect(server, rows=rows, rate=rate)
        if ready is None:
            local.wait_for_menu(caller)
        else:
            caller.wait(repr(ready), lambda: ready in caller.raw)
        step = 0
        while action != "nothing" and not caller.closed and time.monotonic() - started < 10:
            if action == "typing":
                caller.keys("Down")
            else:
                caller.send_size(80 + step % 2, rows + step % 2 * (rows - 24))
            step += 1
            time.sleep(0.3)
        caller.wait_closed(seconds=10)
        waited = time.monotonic() - started
        line = server.wait_sessions(1)[0]
        server.stop()
        expect(words in caller.raw, "%s: not told: %r" % (what, caller.raw[-200:]))
        expect(least <= waited < 10, "%s: disconnected after %.1f s" % (what, waited))
        expect_log(line, end=end, delivered="0")
        place.check_clean()


# A slow line's rate in bytes a second (9,600 baud): the menu takes seconds.
SLOW_LINE = 960


def screen_cells(caller, rows):
    """What `rows` (1-based) of the caller's screen show: each character with
    its colours (a blank's background only; the default colours are the
    program's 7 on 0)."""
    def shown(cell):
        background = "black" if cell.bg == "default" else cell.bg
        if cell.data == " ":
            return (" ", background)
        return (cell.data, "white" if cell.fg == "default" else cell.fg, background, cell.bold)

    with caller.lock:
        return [[shown(caller.screen.buffer[y - 1][x]) for x in range(80)] for y in rows]


def run_slow_caller(place, options):
    """A caller at full speed and one on a slow line (a 2 KB receive buffer)
    go through the same session: the about screen, sat at for a while, the
    courier form, the closing sequence. The slow caller's screen at each
    prompt is the fast one's, and its delivered file is the fast caller's
    byte for byte. (Which frames are left out is the headless runs' to show,
    on the virtual clock: the bytes a caller is sent here also count the
    shimmer of the prompts for as long as each caller takes, so they tell
    nothing certain about frames on a loaded machine.)"""
    server = Server(place, options)
    # Rows whose colours keep moving at a prompt (its shimmer) and the
    # slogan, which the time of day picks, are compared by their characters.
    stops = {"about": ([23], []), "closing": ([23], [19])}
    seen = {}
    for rate in (0, SLOW_LINE):
        caller = connect(server, terminal_type="ANSI", utf8=False, rate=rate)
        local.wait_for_menu(caller)
        caller.type("\x1ba")
        caller.wait_in_row(23, "LiKE...MAiM A KEY")
        time.sleep(3)
        seen[rate, "about"] = caller.rows(), screen_cells(caller, range(1, 23))
        caller.keys("k")
        local.wait_for_menu(caller)
        local.choose_form(caller, 2)
        name, data = fill(caller, 2, CP437_ANSWERS)
        caller.keys("M-x")
        caller.wait_in_row(23, CLOSING_PROMPT)
        time.sleep(3)
        seen[rate, "closing"] = caller.rows(), screen_cells(caller, list(range(1, 19)) + [20, 21])
        caller.keys("k")
        caller.wait_closed()
    for stop, (moving, chosen) in stops.items():
        (fast_rows, fast_cells), (slow_rows, slow_cells) = seen[0, stop], seen[SLOW_LINE, stop]
        differ = [(y, x, f, w) for y, (fr, sr) in enumerate(zip(fast_cells, slow_cells), 1)
                  for x, (f, w) in enumerate(zip(fr, sr), 1) if f != w]
        expect(not differ, "the slow caller's %s screen differs (row, column, fast, slow): %r\n%s"
               % (stop, differ[:8], "\n".join(slow_rows)))
        expect([r for y, r in enumerate(fast_rows, 1) if y not in chosen] ==
               [r for y, r in enumerate(slow_rows, 1) if y not in chosen],
               "the slow caller's %s screen reads differently:\n%s" % (stop, "\n".join(slow_rows)))
    lines = server.wait_sessions(2)
    server.stop()
    files = place.delivered()
    expect(len(files) == 2 and all(f == data for f in files.values()),
           "the files differ: %r" % files)
    for line in lines:
        expect_log(line, delivered="1", end="program ended (exit 0)")
    place.check_clean()


def run_malformed_input(place, options):
    """Telnet input no client should send: a 64 KB subnegotiation, one cut
    short by a command, NAWS with doubled 255s, stray and unknown commands, a
    second terminal type. The session takes the sound parts and goes on."""
    server = Server(place, options)
    caller = connect(server)
    local.wait_for_menu(caller)
    pid = programs_in(place.work)[0]
    # Keys inside the subnegotiation: if any reached the program, a form would open.
    caller.send_raw(bytes([IAC, SB, 99]) + b"\x1b[B\r" * 16384 + bytes([IAC, SE]))
    caller.send_raw(bytes([IAC, SB, NAWS, 0, 80, IAC, 241]))  # cut short by a NOP
    caller.send_raw(bytes([IAC, SB, NAWS, 1, IAC, IAC, 0, 30, IAC, SE]))  # 511 x 30
    caller.send_raw(bytes([IAC, 246, IAC, 249, IAC, 200, IAC, SE]))
    caller.send_raw(bytes([IAC, SB, TTYPE, 0]) + b"VT100" + bytes([IAC, SE]))
    wait_for("the program's terminal at 511 x 30", lambda: terminal_size(pid) == (511, 30))
    caller.keys("F1")
    caller.wait_in_row(18, "HiT ME!")
    caller.keys("k")
    local.wait_for_menu(caller)
    leave(caller)
    caller.wait_closed()
    line = server.wait_sessions(1)[0]
    server.stop()
    expect_log(line, terminal="XTERM", end="program ended (exit 0)")
    place.check_clean()


DOOR32 = "{comm}\r\n{handle}\r\n38400\r\nA Board 1.0\r\n12\r\nAnn Lee\r\nQuasar\r\n30\r\n{minutes}\r\n{emulation}\r\n{node}\r\n"


def write_door_file(place, **fields):
    values = dict(comm=2, handle=0, minutes=30, emulation=1, node=7)
    values.update(fields)
    path = os.path.join(place.root, "DOOR32.SYS")
    with open(path, "w") as f:
        f.write(DOOR32.format(**values))
    return path


def door_session(place, options, caller, process, node, encoding, log=lambda errors: errors):
    """The caller fills in the artist form through the door and leaves. On a
    telnet socket a telnet command from the board's side in between is taken
    out; on a terminal there is no telnet: 255 is the hidden screen's key,
    and 255 250 (a subnegotiation's start in telnet) two keys like any
    others. `log` gives the log text from what came on standard error (None:
    the log is not read)."""
    expect(not caller.commands, "the door negotiated: %r" % caller.commands)
    local.wait_for_menu(caller)
    if caller.telnet:
        caller.send_raw(bytes([IAC, DO, ECHO, IAC, 241]))  # taken out, never typed
    else:
        caller.send_raw(bytes([IAC]))
        caller.wait_in_row(25, "SEASoNS iN THE ABySS!")
        caller.send_raw(bytes([IAC, SB]))  # 255 leaves the hidden screen, 250 is at the menu
        local.wait_for_menu(caller)
    local.choose_form(caller, 3)
    name, data = fill(caller, 3, CP437_ANSWERS)
    expect(b"\xff" in data, "the answers lost their 255s")
    if not caller.telnet:
        expect(b"\xff\xff" not in caller.wire, "255 doubled on a terminal")
    leave(caller)
    caller.wait_closed()
    _, errors = process.communicate(timeout=WAIT_SECONDS)
    expect(process.returncode == 0, "the door ended with %r: %r" % (process.returncode, errors))
    if log is not None:
        line = log(errors).decode().strip().splitlines()[-1]
        expect_log(line, mode="door", node=str(node), encoding=encoding, delivered="1",
                   end="program ended (exit 0)")
    files = place.delivered()
    expect(list(files.values()) == [data], "delivered %r" % files)
    expect(re.fullmatch(r"\d{8}T\d{6}Z\.s\d+-n%d\.1\.ARTIST\.APP" % node, next(iter(files))),
           "spool name %r" % list(files))
    place.check_clean()


def run_door_socket(place, options):
    """Comm type 2: the board hands over its socket as a descriptor."""
    board, door = socket.socketpair()
    path = write_door_file(place, comm=2, handle=door.fileno(), node=7)
    process = subprocess.Popen([options.host, "--door", path, *host_arguments(place, options, [])],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, pass_fds=[door.fileno()])
    door.close()
    caller = Caller(board.fileno(), board.fileno(), utf8=False, negotiate=False)
    try:
        door_session(place, options, caller, process, 7, "cp437")
    finally:
        board.close()


class PrivateSyslog:
    """A /dev/log of the run's own, for a program started through wrap():
    a private mount namespace puts a directory of the run's over /dev, with
    a pseudo-terminal file system of its own (anyone may open its ptmx), the
    common devices bound in from the real /dev, and a datagram socket as its
    log. Needs root (it mounts)."""

    DEVICES = ("null", "zero", "full", "random", "urandom", "tty")

    def __init__(self, root):
        self.dev = os.path.join(root, "dev")
        os.mkdir(self.dev)
        os.mkdir(os.path.join(self.dev, "pts"))
        for name in self.DEVICES:
            open(os.path.join(self.dev, name), "w").close()
        os.symlink("pts/ptmx", os.path.join(self.dev, "ptmx"))
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.socket.bind(os.path.join(self.dev, "log"))
        # Read as it comes: a sender waits while a datagram socket's queue is full.
        self.messages, self.lock = b"", threading.Lock()
        threading.Thread(target=self.receive, daemon=True).start()

    def receive(self):
        while True:
            message = self.socket.recv(65536)
            with self.lock:
                self.messages += message.rstrip(b"\n") + b"\n"

    def wrap(self, command):
        script = ('mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$0/pts" && '
                  'for name in %s; do '
                  'mount --bind "/dev/$name" "$0/$name" || exit 1; done && '
                  'mount --rbind "$0" /dev && exec "$@"') % " ".join(self.DEVICES)
        return ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, self.dev,
                *command]

    def received(self):
        """Every message so far, one a line."""
        with self.lock:
            return self.messages


def run_door_stdio(place, options):
    """Comm type 0: the caller on standard input and output, a terminal of
    the board's at 80 x 24 (a board's common default): served at 80 x 25,
    with no telnet, the terminal's modes as they were afterwards, and the
    log line never on that terminal: with standard error a pipe it goes
    there; with standard error the caller's terminal too, as boards start
    doors, it goes to the --log file, and without one to syslog (as root, a
    private /dev/log that the run reads; otherwise only checked to stay off
    the caller's screen)."""
    log_file = os.path.join(place.root, "door.log")
    syslog = PrivateSyslog(place.root) if os.geteuid() == 0 else None

    def from_file(errors):
        with open(log_file, "rb") as f:
            return f.read()

    def from_syslog(errors):
        wait_for("the log line in syslog", lambda: b"session=" in syslog.received())
        text = syslog.received()
        expect(re.match(rb"<30>.* zymapp-telnet\[\d+\]: session=", text),
               "syslog got %r, not a daemon.info line" % text)
        return text
    cases = [(False, [], lambda errors: errors),
             (True, ["--log", log_file], from_file),
             (True, [], from_syslog if syslog else None)]
    for stderr_on_terminal, extra, log in cases:
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        modes = termios.tcgetattr(slave)
        path = write_door_file(place, comm=0, handle=0, node=3)
        command = [options.host, "--door", path, *host_arguments(place, options, extra)]
        process = subprocess.Popen(
            syslog.wrap(command) if log is from_syslog else command,
            stdin=slave, stdout=slave, stderr=slave if stderr_on_terminal else subprocess.PIPE,
            start_new_session=True)
        os.close(slave)
        caller = Caller(master, master, utf8=False, negotiate=False, telnet=False)
        try:
            door_session(place, options, caller, process, 3, "cp437", log)
            expect(b"session=" not in caller.wire, "the log line reached the caller")
            # A pseudo-terminal's master reads the modes of its other side.
            expect(termios.tcgetattr(master) == modes, "the board's terminal modes were not restored")
        finally:
            os.close(master)
        for name in os.listdir(os.path.join(place.spool, "new")):
            os.remove(os.path.join(place.spool, "new", name))

    # A host that dies of a fatal signal puts the terminal's modes back first.
    master, slave = pty.openpty()
    modes = termios.tcgetattr(slave)
    process = subprocess.Popen(
        [options.host, "--door", write_door_file(place, comm=0, handle=0, node=3),
         *host_arguments(place, options, [])],
        stdin=slave, stdout=slave, stderr=subprocess.DEVNULL, start_new_session=True,
        preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)))
    os.close(slave)
    caller = Caller(master, master, utf8=False, negotiate=False, telnet=False)
    try:
        local.wait_for_menu(caller)
        expect(termios.tcgetattr(master) != modes, "the terminal is not in raw mode")
        process.send_signal(signal.SIGQUIT)
        expect(process.wait(WAIT_SECONDS) == -signal.SIGQUIT, "the host lived on")
        expect(termios.tcgetattr(master) == modes, "the modes were not put back")
    finally:
        os.close(master)
    # Its program goes with its terminal; only the working directory is left.
    wait_for("the program to end", lambda: programs_in(place.work) == [])
    for name in os.listdir(place.work):
        shutil.rmtree(os.path.join(place.work, name))


def run_door_refused(place, options):
    """A drop file that is missing or wrong: a clear message, exit code 2,
    and not one byte to the caller."""
    cases = [
        (None, "cannot read the drop file"),
        ("2\r\n0\r\n", "it has 2 lines"),
        (DOOR32.format(comm=1, handle=0, minutes=30, emulation=1, node=1), "serial"),
        (DOOR32.format(comm=2, handle=0, minutes=30, emulation=1, node=1), "not an open socket"),
        (DOOR32.format(comm=0, handle=0, minutes="x", emulation=1, node=1), "line 9"),
        (DOOR32.format(comm=0, handle=0, minutes=30, emulation=9, node=1), "line 10"),
        (DOOR32.format(comm=0, handle=0, minutes=30, emulation=1, node=-1), "line 11"),
    ]
    for text, message in cases:
        path = os.path.join(place.root, "DOOR32.SYS")
        if os.path.exists(path):
            os.remove(path)
        if text is not None:
            with open(path, "w") as f:
                f.write(text)
        result = subprocess.run([options.host, "--door", path, *host_arguments(place, options, [])],
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=WAIT_SECONDS)
        expect(result.returncode == 2, "%s: exit %d" % (message, result.returncode))
        expect(result.stdout == b"", "%s: sent %r" % (message, result.stdout))
        expect(message in result.stderr.decode(), "%s: said %r" % (message, result.stderr))
    place.check_clean()


def web_session(place, caller):
    """The page fills in the courier form and leaves; the finished file came
    to the page at an output boundary, byte-identical to the delivered copy,
    and the connection is closed at the end."""
    local.wait_for_menu(caller)
    local.choose_form(caller, 2)
    name, data = fill(caller, 2, ANSWERS)
    leave(caller)
    caller.wait_closed()
    files = place.delivered()
    expect(list(files.values()) == [data], "delivered %r" % list(files))
    sequence = re.search(rb"\x1b\]1337;File=name=([A-Za-z0-9+/=]*);size=(\d+);inline=0:"
                         rb"([A-Za-z0-9+/=]*)\x07", caller.raw)
    expect(sequence, "no file sent to the page")
    expect(base64.b64decode(sequence.group(1)) == b"COURIER.APP", "named %r" % sequence.group(1))
    expect(int(sequence.group(2)) == len(data), "size %s" % sequence.group(2))
    expect(base64.b64decode(sequence.group(3)) == data, "the page's copy differs")
    before = caller.raw[:sequence.start()]
    expect(at_boundary(before), "sent inside a sequence: %r" % before[-40:])
    expect(caller.raw.count(b"\x1b]1337;") == 1, "sent more than once")
    expect(b"\xe2\x96\x84" in caller.raw, "the page was not sent UTF-8")


def run_web(place, options):
    """--web over two pipes, as websocketd --binary gives them."""
    process = subprocess.Popen([options.host, "--web", *host_arguments(place, options, [])],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, env=dict(os.environ, REMOTE_ADDR="192.0.2.9",
                                                                REMOTE_PORT="4242"))
    web_session(place, Caller(process.stdout.fileno(), process.stdin.fileno()))
    process.stdin.close()
    errors = process.stderr.read().decode()
    process.wait(WAIT_SECONDS)
    line = errors.strip().splitlines()[-1]
    expect_log(line, mode="web", peer="192.0.2.9:4242", encoding="utf-8", delivered="1",
               end="program ended (exit 0)")
    place.check_clean()


def run_unread_replies(place, options):
    """A caller who asks for answers (DONT ECHO, DO ECHO, over and over) and
    never reads them: once the answers waiting to go reach their bound the
    host reads no more, so it takes in, and holds, only so much."""
    process = subprocess.Popen([options.host, "--web", *host_arguments(place, options, [])],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    requests = bytes([IAC, DONT, ECHO, IAC, DO, ECHO]) * 10000
    os.set_blocking(process.stdin.fileno(), False)
    taken = 0
    deadline = time.monotonic() + 2
    while time.monotonic() < deadline:
        try:
            taken += os.write(process.stdin.fileno(), requests)
        except BlockingIOError:
            time.sleep(0.01)
    expect(taken < 4 * 1024 * 1024, "the host took in %d bytes it could not answer" % taken)
    process.stdin.close()
    process.stdout.read()
    process.wait(WAIT_SECONDS)
    place.check_clean()


class WebSocket:
    """A browser's side of a WebSocket to websocketd (RFC 6455: binary
    messages, masked from the client), bridged to a socket pair whose other
    end a Caller reads and writes. It speaks on `connection` when given (a
    TLS socket to a web server, say) and sends `origin` as a page would."""

    def __init__(self, port, connection=None, path="/", origin=None):
        self.sock = connection or socket.create_connection(("127.0.0.1", port))
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                           "Sec-WebSocket-Version: 13\r\n%s\r\n" % (
                               path, port, key, "Origin: %s\r\n" % origin if origin else ""))
                          .encode())
        response = b""
        while not response.endswith(b"\r\n\r\n"):
            byte = self.sock.recv(1)
            expect(byte, "websocketd closed during the handshake: %r" % response)
            response += byte
        accept = base64.b64encode(hashlib.sha1(
            (key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").encode()).digest())
        expect(response.startswith(b"HTTP/1.1 101") and accept in response,
               "no WebSocket: %r" % response)
        self.page, self.bridge = socket.socketpair()
        threading.Thread(target=self.from_server, daemon=True).start()
        threading.Thread(target=self.to_server, daemon=True).start()

    def exactly(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def send_frame(self, opcode, payload):
        mask = os.urandom(4)
        length = len(payload)
        header = bytes([0x80 | opcode])
        if length < 126:
            header += bytes([0x80 | length])
        elif length < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", length)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", length)
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def from_server(self):
        try:
            while True:
                first, second = self.exactly(2)
                length = second & 0x7F
                if length == 126:
                    length = struct.unpack(">H", self.exactly(2))[0]
                elif length == 127:
                    length = struct.unpack(">Q", self.exactly(8))[0]
                payload = self.exactly(length)
                opcode = first & 0x0F
                if opcode == 8:
                    break
                if opcode == 9:
                    self.send_frame(10, payload)
                elif opcode in (0, 1, 2):
                    self.bridge.sendall(payload)
        except (EOFError, OSError):
            pass
        self.bridge.shutdown(socket.SHUT_WR)

    def to_server(self):
        while True:
            data = self.bridge.recv(65536)
            if not data:
                return
            self.send_frame(2, data)


class WebServer(Serving):
    """websocketd --binary on a free loopback port, one zymapp-telnet --web
    for each WebSocket; websocketd logs each line of the host's standard
    error, or (host_log) the host's standard error goes to a file of its own:
    websocketd loses the lines of a host whose visitor has gone."""

    def __init__(self, place, options, *extra, host_log=False):
        self.port = free_port()
        self.log = os.path.join(place.root, "websocketd.log")
        self.host_log = os.path.join(place.root, "host.log") if host_log else None
        command = [options.host, "--web", *host_arguments(place, options, extra)]
        if host_log:
            open(self.host_log, "wb").close()  # a log of this server's own
            command = ["/bin/sh", "-c", 'exec "$0" "$@" 2>>' + shlex.quote(self.host_log)] + command
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(
                ["websocketd", "--address=127.0.0.1", "--port=%d" % self.port, "--binary",
                 *command], stdin=subprocess.DEVNULL, stdout=log, stderr=log)

        def listening():
            try:
                socket.create_connection(("127.0.0.1", self.port)).close()
                return True
            except OSError:
                return False
        try:
            wait_for("websocketd to listen", listening)
        except RunFailed:
            self.stop()
            raise

    def text(self, path=None):
        if not os.path.exists(path or self.log):
            return ""
        with open(path or self.log, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def sessions(self):
        text = self.text(self.host_log)
        return [text[match.start():].splitlines()[0]
                for match in re.finditer("zymapp-telnet: session=", text)]


def run_web_websocketd(place, options):
    """--web behind websocketd --binary itself, a WebSocket client as the page."""
    server = WebServer(place, options)
    try:
        web = WebSocket(server.port)
        web_session(place, Caller(web.page.fileno(), web.page.fileno()))
        line = server.wait_sessions(1)[0]
    finally:
        server.stop()
    expect_log(line, mode="web", encoding="utf-8", delivered="1", end="program ended (exit 0)")
    expect(log_field(line, "peer").startswith("127.0.0.1:"), line)
    place.check_clean()


class Flood:
    """Types Down and Up as fast as the connection takes them, until it
    closes or stop() is called."""

    def __init__(self, caller):
        self.caller, self.stopped = caller, threading.Event()
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        try:
            while not self.stopped.is_set():
                os.write(self.caller.write_fd, KEYS["Down"] + KEYS["Up"])
        except OSError:
            pass

    def stop(self):
        self.stopped.set()


def run_stalled_reader(place, options):
    """A caller who stops reading and floods keys, with --stall 2: once
    nothing sent has moved for 2 s the session ends, "caller stopped
    reading", over telnet and behind websocketd. A telnet caller who reads
    again once the program has gone is told why; one who never does does not
    hold the session up: the last flush gives up within 5 s. A web visitor
    who closes the tab ends the session as soon as websocketd sees it go (a
    hang-up), or else by the stall limit. (A web visitor who reads again is
    not told: websocketd resets the connection as soon as the host has
    gone.)"""
    stalled, hung_up = "caller stopped reading", "caller hung up"
    cases = [("telnet", "reads again", {stalled}), ("web", "never reads again", {stalled}),
             ("web", "closes the tab", {stalled, hung_up}),
             ("telnet", "never reads again", {stalled})]
    for transport, then, ends in cases:
        what = transport + ", " + then
        # A receive buffer this small fills soon, and one that reads again
        # still opens its window (by more than a segment: a smaller one
        # waits for the sender's probes, which back off to seconds).
        buffer = 128 * 1024
        if transport == "telnet":
            server = Server(place, options, "--stall", "2")
            caller = connect(server, receive_buffer=buffer)
            tab = None
        else:
            server = WebServer(place, options, "--stall", "2", host_log=True)
            connection = small_buffer_socket(buffer)
            connection.connect(("127.0.0.1", server.port))
            tab = WebSocket(server.port, connection=connection)
            caller = Caller(tab.page.fileno(), tab.page.fileno())
        try:
            local.wait_for_menu(caller)
            program = programs_in(place.work)[0]
            caller.reading.clear()
            typing = Flood(caller)
            stopped = time.monotonic()
            if then == "closes the tab":
                time.sleep(1)
                tab.sock.shutdown(socket.SHUT_RDWR)
                tab.sock.close()
            # The program goes when the session ends; the last words follow.
            wait_for(what + ": the program to go", lambda: not os.path.exists("/proc/%d" % program))
            ended = time.monotonic() - stopped
            if then == "reads again":  # and stops typing, as someone back at the screen
                typing.stop()
                caller.keep_screen = False  # megabytes of highlight moves: only the bytes count
                caller.reading.set()
            line = server.wait_sessions(1)[0]
            gone = time.monotonic() - stopped
        finally:
            caller.reading.set()
            server.stop()
        end = log_field(line, "end")
        expect(end in ends and log_field(line, "delivered") == "0", "%s: %s" % (what, line))
        expect((end != stalled or 2 <= ended) and gone < ended + 8,
               "%s: %s after %.1f s, the host gone after %.1f s" % (what, end, ended, gone))
        told = b"Nothing sent to you has been read for 2 seconds: this session ends."
        if then == "reads again":
            caller.wait_closed()
            expect(told in caller.raw, "%s: not told, %d bytes came, the last %r: %s" % (
                what, len(caller.raw), caller.raw[-100:], line))
        place.check_clean()


def run_command_line(place, options):
    """What a sysop meets on the command line: a wrong word is named and the
    usage follows, exit code 2; --help and --version answer on standard
    output with exit code 0, whatever else is missing."""
    door = write_door_file(place)
    cases = [
        (["--bogus"], 2, "", "zymapp-telnet: unknown option --bogus\nusage: zymapp-telnet "),
        (["--spool", place.spool, "--idle", "9", "stray"], 2, "",
         "zymapp-telnet: unknown option stray\nusage: "),
        (["--web", "--door", door], 2, "", "zymapp-telnet: --web and --door exclude each other\n"),
        (["--stall"], 2, "", "zymapp-telnet: --stall needs a value\n"),
        (["--help"], 0, "usage: zymapp-telnet ", ""),
        (["--version"], 0, "zymapp-telnet 1.", ""),
    ]
    environment = {key: value for key, value in os.environ.items() if key != "STATE_DIRECTORY"}
    for words, code, out, err in cases:
        result = subprocess.run([options.host, *words], stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=WAIT_SECONDS, env=environment)
        stdout, stderr = result.stdout.decode(), result.stderr.decode()
        expect(result.returncode == code, "%r: exit %d" % (words, result.returncode))
        expect(stdout.startswith(out) and (out or not stdout), "%r: wrote %r" % (words, stdout))
        expect(stderr.startswith(err) and (err or not stderr), "%r: said %r" % (words, stderr))
    expect(re.fullmatch(r"zymapp-telnet \d+\.\d+\n", stdout), "--version says %r" % stdout)


def run_early_end(place, options):
    """A session that ends before the caller has named its terminal logs the
    encoding it would have had: UTF-8 for the web, and what --encoding says."""
    process = subprocess.Popen([options.host, "--web", *host_arguments(place, options, [])],
                               stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    process.stdin.close()
    web_line = process.stderr.read().decode().strip().splitlines()[-1]
    process.wait(WAIT_SECONDS)
    lines = [web_line]
    for extra, hang_up in [([], True), (["--encoding", "utf-8"], True)]:
        server = Server(place, options, *extra)
        with socket.create_connection(("127.0.0.1", server.port)) as sock:
            sock.recv(3)  # the host's first request: the session is on
        lines.append(server.wait_sessions(1)[0])
        server.stop()
    for line, mode, encoding in zip(lines, ["web", "telnet", "telnet"],
                                    ["utf-8", "cp437", "utf-8"]):
        expect_log(line, mode=mode, terminal="-", encoding=encoding, end="caller hung up")
    place.check_clean()


def at_boundary(data):
    """The output ends outside every escape sequence and UTF-8 character."""
    text = data.decode("utf-8", "strict")  # raises inside a character
    last_escape = text.rfind("\x1b")
    if last_escape < 0:
        return True
    return re.fullmatch(r"\x1b(\[[0-?]*[ -/]*[@-~]|[0-~]).*", text[last_escape:], re.S) is not None


RUNS = {
    "courier_telnet_client": run_courier_telnet_client,
    "hang_up_mid_form": run_hang_up_mid_form,
    "naws_resize": run_naws_resize,
    "scripted_callers": run_scripted_callers,
    "twenty_callers": run_twenty_callers,
    "limits": run_limits,
    "slow_caller": run_slow_caller,
    "malformed_input": run_malformed_input,
    "door_socket": run_door_socket,
    "door_stdio": run_door_stdio,
    "door_refused": run_door_refused,
    "web": run_web,
    "web_websocketd": run_web_websocketd,
    "unread_replies": run_unread_replies,
    "stalled_reader": run_stalled_reader,
    "command_line": run_command_line,
    "early_end": run_early_end,
    "installed": run_installed,
}


class Options:
    pass


def command_line(script, programs, runs):
    """The command line of an end-to-end script: the paths of `programs`
    (pairs of an option's name and the word the usage shows), one of `runs`,
    and --no-memory-limit. Returns (options, run); any other line ends the
    script with its usage."""
    arguments = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(arguments) != len(programs) + 1 or arguments[-1] not in runs:
        sys.exit("usage: %s %s {%s} [--no-memory-limit]" % (
            script, " ".join(word for _, word in programs), ",".join(runs)))
    options = Options()
    for (name, _), path in zip(programs, arguments):
        setattr(options, name, os.path.abspath(path))
    options.no_memory_limit = "--no-memory-limit" in sys.argv
    return options, arguments[-1]


def run_in_temporary(prefix, run, action):
    """Runs `action` with a temporary directory of its own, removed after;
    says whether `run` passed, and exits 1 when it failed."""
    root = tempfile.mkdtemp(prefix=prefix)
    try:
        action(root)
    except RunFailed as failure:
        print("FAILED %s: %s" % (run, failure))
        sys.exit(1)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("passed " + run)


def main():
    options, run = command_line("host_e2e.py", [("host", "ZYMAPP_TELNET"), ("zymapp", "ZYMAPP")],
                                RUNS)
    run_in_temporary("zymapp-host-e2e-", run, lambda root: RUNS[run](Place(root), options))


if __name__ == "__main__":
    main()
