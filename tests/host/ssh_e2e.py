#!/usr/bin/python3
"""End-to-end runs of zymapp-telnet --ssh with Debian's OpenSSH.

Usage: ssh_e2e.py ZYMAPP_TELNET ZYMAPP SOURCE_DIR RUN [--no-memory-limit]

Each run makes an account of its own (its name from the run's process id,
so runs can go side by side) with the shipped account script, and starts
Debian's sshd in the foreground on a free loopback port with a host key of
its own and a configuration of its own: Debian's shipped sshd_config with
the shipped Match block included where Debian includes sshd_config.d, both
rendered for this account, its session script and its spool. Callers are
Debian's ssh, sftp and scp clients, ssh in tmux where a terminal is needed.
What the caller got is checked by what happened: the spool's files byte for
byte, the program's terminal and environment, the processes left, the
session's log line. sshd logs in as another user only for root: as anyone
else the runs are skipped.
"""

import os
import pwd
import re
import shlex
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import host_e2e as host  # noqa: E402
import zymapp_e2e as local  # noqa: E402
from zymapp_e2e import ANSWERS, RunFailed, expect, expected_file, free_port  # noqa: E402

SKIPPED = 77
WAIT_SECONDS = 20
SSHD = "/usr/sbin/sshd"
REFUSED_WORDS = b"This account serves zymapp only: no commands, no file transfers."

# Debian's /etc/ssh/sshd_config as the openssh-server package ships it, its
# comments left out, with the Include of sshd_config.d first as there.
DEBIAN_SSHD_CONFIG = """\
Include {include}
KbdInteractiveAuthentication no
UsePAM yes
X11Forwarding yes
PrintMotd no
AcceptEnv LANG LC_*
Subsystem sftp /usr/lib/openssh/sftp-server
"""


def render(source, values):
    with open(source) as f:
        text = f.read()
    for key, value in values.items():
        text = text.replace(key, value)
    expect("@ZYM_" not in text, "a value left unrendered in " + source)
    return text


def write(path, text, mode=0o644):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


class Board:
    """The account, its spool and working directories, and sshd for it."""

    def __init__(self, place, options):
        self.root = root = place.root
        os.chmod(root, 0o755)  # the account reaches its session script and directories
        self.place = place
        self.host = options.host
        self.user = "zymt%d" % os.getpid()
        # The host logs to syslog, as installed: to a /dev/log of the run's.
        self.syslog = host.PrivateSyslog(root)
        os.chmod(os.path.join(self.syslog.dev, "log"), 0o666)
        source = os.path.join(options.source, "host", "ssh")
        session = os.path.join(root, "zymapp-ssh-session")
        extra = ["--work-dir", self.place.work, "--program", options.zymapp]
        if options.no_memory_limit:
            extra += ["--memory", "0"]
        values = {"@ZYM_TELNET_BINARY@": shlex.quote(options.host),
                  "@ZYM_SSH_SPOOL@": self.place.spool,
                  "@ZYM_SSH_SESSION@": session,
                  "@ZYM_SSH_HOME@": os.path.join(root, "home")}
        # The session script with this run's directories, program and log too.
        script = dict(values)
        script["@ZYM_SSH_SPOOL@"] = " ".join(shlex.quote(w) for w in [self.place.spool, *extra])
        write(session, render(os.path.join(source, "zymapp-ssh-session.in"), script), 0o755)
        account = render(os.path.join(source, "zymapp-ssh-account.in"), values)
        account = account.replace("\nuser=zymapp\n", "\nuser=%s\n" % self.user)
        write(os.path.join(root, "zymapp-ssh-account"), account, 0o755)
        block = render(os.path.join(source, "zymapp.conf.in"), values)
        expect("\nMatch User zymapp\n" in block, "the block matches no longer the account zymapp")
        write(os.path.join(root, "zymapp.conf"), block.replace("Match User zymapp",
                                                               "Match User " + self.user))
        self.account_made = False
        self.sshd = None
        self.uid = None

    def start(self):
        """Makes the account and starts sshd."""
        self.make_account()
        self.uid = pwd.getpwnam(self.user).pw_uid
        # The working directories are the account's, as /tmp is for the
        # installed account.
        os.chown(self.place.work, self.uid, -1)
        with open(os.path.join(self.root, "home", "marker-in-home"), "w") as f:
            f.write("nothing for callers\n")
        self.start_sshd()

    def make_account(self):
        # useradd waits for no other useradd: runs side by side try again.
        for _ in range(50):
            result = subprocess.run([os.path.join(self.root, "zymapp-ssh-account")],
                                    capture_output=True, text=True)
            self.account_made = self.account_made or user_exists(self.user)
            if result.returncode == 0:
                return
            time.sleep(0.2)
        raise RunFailed("the account script failed: " + result.stderr)

    def start_sshd(self):
        key = os.path.join(self.root, "host_key")
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key], check=True)
        config = os.path.join(self.root, "sshd_config")
        write(config, DEBIAN_SSHD_CONFIG.format(include=os.path.join(self.root, "zymapp.conf")) +
              "HostKey %s\nPidFile none\n" % key)
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)  # sshd's privilege separation
        self.sshd_log = os.path.join(self.root, "sshd.log")
        for _ in range(5):
            self.port = free_port()
            with open(self.sshd_log, "wb") as log:
                self.sshd = subprocess.Popen(
                    self.syslog.wrap([SSHD, "-D", "-e", "-f", config, "-p", str(self.port),
                                      "-o", "ListenAddress=127.0.0.1"]),
                    stdin=subprocess.DEVNULL, stdout=log, stderr=log)
            if local.wait_for("sshd to listen", lambda: self.listening() or
                              self.sshd.poll() is not None, WAIT_SECONDS) is True and \
                    self.sshd.poll() is None:
                return
            self.sshd.wait()
        raise RunFailed("sshd did not listen: " + self.sshd_text())

    def listening(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1) as s:
                return s.recv(8).startswith(b"SSH-2.0")
        except OSError:
            return False

    def sshd_text(self):
        with open(self.sshd_log, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def client(self, program="ssh", *arguments):
        """A client's command line, to this board as the account."""
        port = ["-P" if program in ("sftp", "scp") else "-p", str(self.port)]
        return [program, "-F", "/dev/null", *port, "-o", "StrictHostKeyChecking=no",
                "-o", "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR",
                "-o", "BatchMode=yes", *arguments]

    def target(self):
        return "%s@127.0.0.1" % self.user

    def sessions(self):
        """The hosts' session lines in syslog (PAM's lines are there too)."""
        text = self.syslog.received().decode("utf-8", "replace")
        return [re.sub(r"^<30>.*? zymapp-telnet\[\d+\]: ", "", line) for line in text.splitlines()
                if re.match(r"<30>.*? zymapp-telnet\[\d+\]: session=", line)]

    def wait_sessions(self, count):
        return local.wait_for("%d session log lines" % count, lambda: len(self.sessions()) >= count,
                              WAIT_SECONDS) and self.sessions()

    def processes(self):
        """The account's processes (sshd's own for a session included)."""
        found = []
        for pid in os.listdir("/proc"):
            try:
                if self.uid is not None and pid.isdigit() and \
                        os.stat("/proc/" + pid).st_uid == self.uid:
                    found.append(int(pid))
            except OSError:
                pass
        return found

    def hosts(self):
        """The account's zymapp-telnet processes."""
        found = []
        for pid in self.processes():
            try:
                if os.readlink("/proc/%d/exe" % pid) == self.host:
                    found.append(pid)
            except OSError:
                pass
        return found

    def check_clean(self):
        """Nothing of the account's left running, nothing left behind."""
        local.wait_for("the account's processes to end", lambda: self.processes() == [],
                       WAIT_SECONDS, lambda: ": %r" % self.processes())
        self.place.check_clean()

    def close(self):
        if self.sshd is not None and self.sshd.poll() is None:
            self.sshd.terminate()
            self.sshd.wait()
        for pid in self.processes():
            try:
                os.kill(pid, 9)
            except OSError:
                pass
        if self.account_made:
            for _ in range(50):
                if subprocess.run(["userdel", self.user], capture_output=True).returncode == 0:
                    break
                time.sleep(0.2)


def user_exists(name):
    try:
        pwd.getpwnam(name)
        return True
    except KeyError:
        return False


def ssh_terminal(board, name, *arguments, rows=25, environment=""):
    """ssh in tmux, the session's terminal that tmux's window is."""
    directory = os.path.join(board.root, name)
    os.mkdir(directory)
    command = board.client("ssh", *arguments) + [board.target()]
    return local.Terminal(command[0], directory, "%s-%d" % (name, os.getpid()), rows=rows,
                          before=environment, arguments=command[1:])


def program_pid(board):
    pids = host.programs_in(board.place.work)
    expect(len(pids) == 1, "programs running: %r" % pids)
    return pids[0]


def environment_of(pid):
    with open("/proc/%d/environ" % pid, "rb") as f:
        return dict(entry.split(b"=", 1) for entry in f.read().split(b"\0") if b"=" in entry)


# ------------------------------------------------------------ the runs

def run_courier(board, options):
    """ssh in tmux fills in the courier form: the delivered file is the one
    a local run in tmux writes, byte for byte; the log line names the
    caller's address from SSH_CONNECTION, tmux's terminal type, UTF-8."""
    local_dir = os.path.join(board.root, "local")
    os.mkdir(local_dir)
    term = local.Terminal(options.zymapp, local_dir, "local-%d" % os.getpid())
    try:
        local.wait_for_menu(term)
        local.choose_form(term, 2)
        host.fill(term, 2, ANSWERS)
        local_file = term.file("COURIER.APP")
    finally:
        term.close()
    expect(local_file == expected_file(2, ANSWERS), "the local run wrote %r" % local_file)

    term = ssh_terminal(board, "courier")
    try:
        local.wait_for_menu(term)
        local.choose_form(term, 2)
        host.fill(term, 2, ANSWERS)
        host.leave(term)
        term.wait("ssh to end", lambda: term.file("rc") is not None)
        line = board.wait_sessions(1)[0]
    finally:
        term.close()
    files = board.place.delivered()
    expect(len(files) == 1, "delivered: %r" % list(files))
    data = next(iter(files.values()))
    expect(data == local_file, "delivered\n%r\nnot the local run's\n%r" % (data, local_file))
    expect(term.file("rc") == b"0\n", "ssh ended with %r" % term.file("rc"))
    host.expect_log(line, mode="ssh", encoding="utf-8", delivered="1",
                    end="program ended (exit 0)")
    expect(host.log_field(line, "peer").startswith("127.0.0.1:"), line)
    expect(host.log_field(line, "terminal").startswith(("tmux", "screen")), line)
    board.check_clean()


def run_resize(board, options):
    """A caller's window of 80 x 24 is told in words and the program waits;
    made 80 x 25 the program starts; made 100 x 30 (SIGWINCH through sshd)
    the program's terminal follows."""
    term = ssh_terminal(board, "resize", rows=24)
    try:
        term.wait("the words about the size",
                  lambda: any("Your window is 80 x 24" in row for row in term.rows()))
        expect(host.programs_in(board.place.work) == [], "the program started in a small window")
        term.tmux("resize-window", "-t", "main", "-x", "80", "-y", "25")
        local.wait_for_menu(term)
        pid = program_pid(board)
        expect(host.terminal_size(pid) == (80, 25), "started at %r" % (host.terminal_size(pid),))
        term.tmux("resize-window", "-t", "main", "-x", "100", "-y", "30")
        local.wait_for("the program's terminal at 100 x 30",
                       lambda: host.terminal_size(pid) == (100, 30), WAIT_SECONDS)
        local.wait_for_menu(term)
        host.leave(term)
        term.wait("ssh to end", lambda: term.file("rc") is not None)
    finally:
        term.close()
    host.expect_log(board.wait_sessions(1)[0], delivered="0", end="program ended (exit 0)")
    board.check_clean()


def run_hang_up(board, options):
    """The caller goes away in the middle of the courier form (whose file the
    program has made already): nothing is delivered, nothing of the
    account's is left running, the working directory is removed."""
    term = ssh_terminal(board, "hangup")
    try:
        local.wait_for_menu(term)
        local.choose_form(term, 2)
        term.wait("the first field", lambda: term.cursor()[:2] == (15, 6))
        term.type("Half an alias")
        term.wait_text(15, 6, "Half an alias")
        program_pid(board)
        workdirs = os.listdir(board.place.work)
        expect(len(workdirs) == 1 and
               os.listdir(os.path.join(board.place.work, workdirs[0])) == ["COURIER.APP"],
               "the working directory holds %r" % workdirs)
    finally:
        term.close()  # the client's terminal goes, and ssh with it
    host.expect_log(board.wait_sessions(1)[0], delivered="0", end="caller hung up")
    expect(board.place.delivered() == {}, "delivered: %r" % list(board.place.delivered()))
    board.check_clean()


def run_environment(board, options):
    """An ANSI-BBS terminal type is served code page 437; variables the
    client sends (SendEnv; LC_* is one Debian's sshd_config accepts) reach
    neither the host nor the program, whose environment is its own. (tmux
    reads code page 437 as UTF-8, so the screen is read for words alone.)"""

    def wait_for_words(words):
        term.wait(repr(words), lambda: any(words in row for row in term.rows()))

    term = ssh_terminal(board, "environment", "-o", "SendEnv=ZYMTEST_SENT",
                        "-o", "SendEnv=LC_ZYMTEST",
                        environment="env TERM=syncterm ZYMTEST_SENT=1 LC_ZYMTEST=1")
    try:
        wait_for_words("ARTiST FoRM")
        pid = program_pid(board)
        program = environment_of(pid)
        expect(program.get(b"TERM") == b"syncterm" and program.get(b"LANG") == b"C",
               "the program's environment: %r" % program)
        hosts = board.hosts()
        expect(len(hosts) == 1, "hosts running: %r" % hosts)
        for name, environment in (("program", program), ("host", environment_of(hosts[0]))):
            expect(not any(key.startswith((b"ZYMTEST", b"LC_ZYMTEST")) for key in environment),
                   "the %s was given the client's variables: %r" % (name, environment))
        term.keys("M-x")
        wait_for_words(local.CLOSING_PROMPT)
        term.keys("k")
        term.wait("ssh to end", lambda: term.file("rc") is not None)
    finally:
        term.close()
    host.expect_log(board.wait_sessions(1)[0], terminal="syncterm", encoding="cp437",
                    end="program ended (exit 0)")
    board.check_clean()


class Listener:
    """A loopback port that counts the connections it accepts, and greets
    each with a byte."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen()
        self.port = self.socket.getsockname()[1]
        self.accepted = 0
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            self.accepted += 1
            connection.sendall(b"!")
            connection.close()


def connects_through(port):
    """Whether a connection to `port` carries a byte from the other end."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            s.sendall(b"hello\n")
            return s.recv(1) != b""
    except OSError:
        return False


def run_refused(board, options):
    """Everything but the menu, each refused by what happened: a command
    (with and without a terminal), a session with no terminal, port
    forwarding both ways, sftp, scp in both its protocols."""
    run = lambda *arguments, **kw: subprocess.run(board.client(*arguments), capture_output=True,
                                                  timeout=WAIT_SECONDS, **kw)
    expected_ends = []
    cases = [(["ssh", board.target(), "ls", "-a", board.root]),
             (["ssh", "-tt", board.target(), "ls", "-a", board.root])]
    for arguments in cases:
        result = run(*arguments)
        expect(result.returncode != 0 and REFUSED_WORDS in result.stdout and
               b"zymapp-ssh-session" not in result.stdout + result.stderr and
               b"session=" not in result.stdout + result.stderr,
               "%r: exit %d, %r" % (arguments, result.returncode, result.stdout + result.stderr))
        expected_ends.append("refused a command")
    result = run("ssh", "-T", board.target(), input=b"")
    expect(result.returncode != 0 and b"zymapp needs a terminal" in result.stdout and
           b"session=" not in result.stdout + result.stderr,
           "ssh -T: exit %d, %r" % (result.returncode, result.stdout + result.stderr))
    expected_ends.append("refused no terminal")

    # Forwarding: through a local forward, nothing reaches a listening port;
    # a remote forward is not opened.
    listener = Listener()
    local_port = free_port()
    forward = subprocess.Popen(board.client("ssh", "-N", "-L", "%d:127.0.0.1:%d" % (
        local_port, listener.port), board.target()), stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    try:
        local.wait_for("ssh's local forward to listen", lambda: listening(local_port), WAIT_SECONDS)
        expect(not connects_through(local_port), "a connection went through the forward")
    finally:
        forward.terminate()
        forward.wait()
    remote_port = free_port()
    forward = subprocess.Popen(board.client("ssh", "-N", "-o", "ExitOnForwardFailure=yes", "-R",
                                            "%d:127.0.0.1:%d" % (remote_port, listener.port),
                                            board.target()),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        status = forward.wait(WAIT_SECONDS)
    except subprocess.TimeoutExpired:
        status = None
    finally:
        opened = listening(remote_port) and connects_through(remote_port)
        forward.kill()
        forward.wait()
    expect(status not in (None, 0) and not opened,
           "the remote forward: exit %r, %s" % (status, "opened" if opened else "not opened"))
    expect(listener.accepted == 0, "the forwarded port was reached")

    # File transfers: sftp (a subsystem, which runs the forced command), scp
    # over sftp and scp's own protocol (a command), both ways.
    fetched = os.path.join(board.root, "fetched")
    sent = os.path.join(board.place.work, "sent")
    marker = os.path.join(board.root, "home", "marker-in-home")
    transfers = [
        ["sftp", "-b", "-", board.target()],
        ["scp", board.target() + ":" + marker, fetched],
        ["scp", "-O", board.target() + ":" + marker, fetched],
        ["scp", marker, board.target() + ":" + sent],
        ["scp", "-O", marker, board.target() + ":" + sent],
    ]
    for arguments in transfers:
        result = run(*arguments, input=("get %s %s\nput %s %s\nls -la %s\n" % (
            marker, fetched, marker, sent, os.path.dirname(marker))).encode())
        said = result.stdout + result.stderr
        expect(result.returncode != 0 and b"marker-in-home" not in said and b"session=" not in said and
               not os.path.exists(fetched) and not os.path.exists(sent),
               "%r: exit %d, %r" % (arguments, result.returncode, said))
        expected_ends.append("refused a command")
    lines = board.wait_sessions(len(expected_ends))
    expect(sorted(host.log_field(l, "end") for l in lines) == sorted(expected_ends),
           "the log says:\n" + "\n".join(lines))
    expect(board.place.delivered() == {}, "delivered: %r" % list(board.place.delivered()))
    board.check_clean()


def listening(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False


RUNS = {
    "courier": run_courier,
    "resize": run_resize,
    "hang_up": run_hang_up,
    "environment": run_environment,
    "refused": run_refused,
}


def main():
    options, run = host.command_line(
        "ssh_e2e.py", [("host", "ZYMAPP_TELNET"), ("zymapp", "ZYMAPP"), ("source", "SOURCE_DIR")],
        RUNS)
    if os.geteuid() != 0:
        print("skipped %s: sshd logs callers in as another user only when run as root" % run)
        sys.exit(SKIPPED)

    def on_a_board(root):
        board = Board(host.Place(root), options)
        try:
            board.start()
            RUNS[run](board, options)
        except RunFailed:
            if board.sshd is not None:
                print("sshd said:\n" + board.sshd_text()[-3000:])
            raise
        finally:
            board.close()

    host.run_in_temporary("zymapp-ssh-e2e-", run, on_a_board)


if __name__ == "__main__":
    main()
