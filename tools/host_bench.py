#!/usr/bin/python3
"""host_bench: what one caller of zymapp-telnet costs and waits for.

Usage: host_bench.py ZYMAPP_TELNET ZYMAPP [--connections N] [--keys K]
                     [--transport NAME]... [--no-memory-limit]

For each transport (all of them unless named) it serves N callers, one after
another, each left connected until the last has come, and reports:

  connect -> menu   from the connection's start until the main menu is on the
                    caller's screen (its three forms named, the cursor hidden):
                    p50 and p90 over the N callers
  key -> echo       from a key typed into the courier form's first field until
                    the caller's screen shows it: p50 and p90 over N x K keys
  memory            PSS and RSS per session of the host and of the program,
                    with all N sessions open (PSS shares the common pages out)
  CPU               user + system time per whole session, host and program,
                    from what the server reaped once every session had ended

A transport is a row of TRANSPORTS: a name, a description and a `start`
that serves callers the way that deployment does and returns a server with
  connect(watch)  a new caller (an e2e Caller whose screen is kept) that
                  calls watch.seen(screen, time) as each chunk arrives
  hosts()         the process ids of the sessions' zymapp-telnet processes
  reaped_cpu()    seconds of CPU the server has reaped from ended sessions
  stop()
Needs Debian's python3-pyte, and whatever the transport's server needs.
"""

import argparse
import fcntl
import os
import pty
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "host"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
import host_e2e as e2e  # noqa: E402
import ssh_e2e  # noqa: E402
import https_test as https  # noqa: E402
import zymapp_web as web  # noqa: E402
from zymapp_e2e import FORM_NAMES, RunFailed, expect  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


class Watch:
    """Waits for a condition on a caller's screen, timed by the arrival of
    the chunk that made it true."""

    def __init__(self, check):
        self.check, self.when, self.done = check, None, threading.Event()

    def seen(self, screen, arrived):
        if not self.done.is_set() and self.check(screen):
            self.when = arrived
            self.done.set()

    def wait(self, what):
        expect(self.done.wait(e2e.WAIT_SECONDS), "waited for " + what)
        return self.when


class TimedCaller(e2e.Caller):
    def __init__(self, read_fd, write_fd, watch, **caller):
        self.watch = watch
        super().__init__(read_fd, write_fd, **caller)

    def take(self, chunk):
        arrived = time.monotonic()
        super().take(chunk)
        self.watch.seen(self.screen, arrived)


def menu_shown(screen):
    rows = screen.display
    return screen.cursor.hidden and all(
        rows[14 + index][35:35 + len(name)] == name for index, name in FORM_NAMES.items())


def process_field(pid, index):
    """Field `index` (1-based, as proc(5) counts) of /proc/PID/stat."""
    with open("/proc/%d/stat" % pid) as f:
        text = f.read()
    return text[text.rindex(")") + 2:].split()[index - 3]


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if int(process_field(int(entry), 4)) == pid:
                    found.append(int(entry))
            except (OSError, ValueError):
                pass
    return found


def memory_kb(pid):
    """(PSS, RSS) of a process in kB."""
    values = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("Pss", "Rss"):
                values[key] = int(rest.split()[0])
    return values["Pss"], values["Rss"]


def reaped_cpu_seconds(pid):
    """The CPU time of the children that `pid` has reaped, in seconds."""
    return (int(process_field(pid, 16)) + int(process_field(pid, 17))) / CLOCK_TICKS


# ------------------------------------------------------------ transports

class ServedByChildren:
    """A transport whose server (`self.server`) runs each session's host as
    a child of its own."""

    def hosts(self):
        return children(self.server.process.pid)

    def reaped_cpu(self):
        return reaped_cpu_seconds(self.server.process.pid)


class TelnetServer(ServedByChildren):
    """Telnet callers: the host behind systemd-socket-activate --accept
    --inetd on a loopback port, as the shipped socket unit runs it; each
    caller a TCP socket speaking telnet."""

    def __init__(self, place, options):
        self.server = e2e.Server(place, options)

    def connect(self, watch):
        sock = socket.create_connection(("127.0.0.1", self.server.port))
        caller = TimedCaller(sock.fileno(), sock.fileno(), watch)
        caller.socket = sock
        return caller

    def stop(self):
        self.server.stop()


class SshLine:
    """An SSH caller's connection: Debian's ssh on a pseudo-terminal of
    80 x 25 whose other side the caller reads; shut down, ssh is ended."""

    def __init__(self, board):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.ssh = subprocess.Popen(board.client("ssh", "-tt", board.target()), stdin=slave,
                                    stdout=slave, stderr=slave, start_new_session=True,
                                    env=dict(os.environ, TERM="xterm"))
        os.close(slave)

    def shutdown(self, how):
        self.ssh.terminate()
        self.ssh.wait()

    def close(self):
        os.close(self.master)


class SshServer:
    """SSH callers: Debian's sshd in the foreground on a loopback port with
    the shipped Match block and an account made by the shipped script, as
    the end-to-end runs have it (root only); each caller Debian's ssh. Its
    CPU is what sshd reaped: sshd's own work for each session (the
    encryption) with the host's and the program's."""

    def __init__(self, place, options):
        expect(os.geteuid() == 0, "the ssh transport logs callers in as another user: run as root")
        options.source = os.path.join(HERE, "..")
        self.board = ssh_e2e.Board(place, options)
        try:
            self.board.start()
        except BaseException:
            self.board.close()
            raise

    def connect(self, watch):
        line = SshLine(self.board)
        caller = TimedCaller(line.master, line.master, watch, telnet=False)
        caller.socket = line
        return caller

    def hosts(self):
        return self.board.hosts()

    def reaped_cpu(self):
        pid = self.board.sshd.pid
        e2e.wait_for("sshd's sessions to end", lambda: not children(pid))
        return reaped_cpu_seconds(pid)

    def stop(self):
        self.board.close()


class HttpsServer(ServedByChildren):
    """HTTPS visitors: the page's deployment, websocketd through
    web/zymapp-websocketd behind nginx with web/zymapp.nginx and a
    certificate made for the run; each caller a WebSocket over TLS from an
    address of its own (127.0.0.10 and up, as the site's per-address bound
    would refuse a fifth from one), bridged to the caller's telnet."""

    def __init__(self, place, options):
        static = os.path.join(os.path.dirname(options.host), "web", "static")
        expect(os.path.isfile(os.path.join(static, "index.html")),
               "no page's files beside the host: %s" % static)
        arguments = ["--program", options.zymapp] + (["--memory", "0"] if options.no_memory_limit
                                                       else [])
        self.run = web.Run(options.host, static, os.path.join(place.root, "https"), arguments)
        self.certificate = https.Certificate(place.root)
        self.server, self.proxy = https.behind_tls(self.run, self.certificate)
        self.visitors = 0

    def connect(self, watch):
        self.visitors += 1
        source = "127.0.0.%d" % (9 + self.visitors)
        connection = self.certificate.context().wrap_socket(
            socket.create_connection(("127.0.0.1", self.proxy.ports[0]),
                                     source_address=(source, 0)),
            server_hostname="127.0.0.1")
        page = e2e.WebSocket(self.proxy.ports[0], connection, "/zymapp/", "https://127.0.0.1")
        caller = TimedCaller(page.page.fileno(), page.page.fileno(), watch)
        caller.socket = page.sock
        return caller

    def stop(self):
        self.run.close()


TRANSPORTS = {
    "telnet": ("telnet callers through systemd-socket-activate", TelnetServer),
    "ssh": ("SSH callers through Debian's sshd", SshServer),
    "https": ("web visitors through nginx's TLS and websocketd", HttpsServer),
}


# ------------------------------------------------------------ the measurements

def percentiles(values):
    ordered = sorted(values)
    return (statistics.median(ordered), ordered[min(len(ordered) - 1, int(len(ordered) * 0.9))])


def one_caller(server, keys, latencies):
    watch = Watch(menu_shown)
    started = time.monotonic()
    caller = server.connect(watch)
    connect_ms = (watch.wait("the menu") - started) * 1000
    e2e.local.choose_form(caller, 2)
    caller.wait("the courier form's first field", lambda: caller.cursor()[:2] == (15, 6))
    for index in range(keys):
        letter = "abcdefghijklmnopqrstuvwxyz"[index % 26]
        column = 14 + index
        caller.watch = Watch(lambda screen, c=column, l=letter: screen.display[5][c] == l)
        sent = time.monotonic()
        caller.type(letter)
        latencies.append((caller.watch.wait("the echo of " + letter) - sent) * 1000)
    return caller, connect_ms


def measure(name, start, options, count, keys):
    root = tempfile.mkdtemp(prefix="zymapp-host-bench-")
    server = start(e2e.Place(root), options)
    callers, connects, latencies = [], [], []
    try:
        for _ in range(count):
            caller, connect_ms = one_caller(server, keys, latencies)
            callers.append(caller)
            connects.append(connect_ms)
        hosts = server.hosts()
        expect(len(hosts) == count, "%d hosts for %d callers" % (len(hosts), count))
        programs = [child for host in hosts for child in children(host)]
        expect(len(programs) == count, "%d programs for %d callers" % (len(programs), count))
        host_memory = [memory_kb(pid) for pid in hosts]
        program_memory = [memory_kb(pid) for pid in programs]
        for caller in callers:
            caller.socket.shutdown(socket.SHUT_RDWR)
            caller.socket.close()
        e2e.wait_for("every session to end", lambda: not server.hosts())
        cpu = server.reaped_cpu() / count
    finally:
        server.stop()
        shutil.rmtree(root, ignore_errors=True)

    def kb(values, which):
        return statistics.mean(v[which] for v in values)
    print("%s: %d callers, %d keys each" % (name, count, keys))
    print("  connect -> menu   p50 %6.1f ms   p90 %6.1f ms" % percentiles(connects))
    print("  key -> echo       p50 %6.1f ms   p90 %6.1f ms" % percentiles(latencies))
    print("  memory            host PSS %5.0f kB RSS %5.0f kB   program PSS %5.0f kB RSS %5.0f kB"
          % (kb(host_memory, 0), kb(host_memory, 1), kb(program_memory, 0),
             kb(program_memory, 1)))
    print("  CPU               %.1f ms per session (host and program)" % (cpu * 1000))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("host")
    parser.add_argument("zymapp")
    parser.add_argument("--connections", type=int, default=20)
    parser.add_argument("--keys", type=int, default=10)
    parser.add_argument("--transport", action="append", choices=sorted(TRANSPORTS))
    parser.add_argument("--no-memory-limit", action="store_true",
                        help="for a program built with AddressSanitizer")
    arguments = parser.parse_args()
    options = e2e.Options()
    options.host, options.zymapp = os.path.abspath(arguments.host), os.path.abspath(arguments.zymapp)
    options.no_memory_limit = arguments.no_memory_limit
    try:
        for name in arguments.transport or list(TRANSPORTS):
            description, start = TRANSPORTS[name]
            measure(name + " (" + description + ")", start, options, arguments.connections,
                    arguments.keys)
    except RunFailed as failure:
        sys.exit("host_bench: " + str(failure))


if __name__ == "__main__":
    main()
