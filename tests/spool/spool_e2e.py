#!/usr/bin/python3
"""zymapp-spool with a real mail system.

Usage: spool_e2e.py ZYMAPP_SPOOL ZYMAPP_TELNET ZYMAPP RUN [--no-memory-limit]

The mail system is Debian's OpenSMTPD, run in the foreground on a free
loopback port with a configuration of the run's own, delivering every
recipient into a Maildir the run owns. It runs in a mount namespace of its
own with fresh /var/spool and /run, so its queue and control socket are the
run's and runs go in parallel. zymapp-spool reaches it through msmtp, run as
the sendmail program by a small wrapper naming msmtp's configuration. What
arrives is read back with Python's email package.
"""

import email
import email.policy
import email.utils
import os
import re
import shutil
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "host"))
import zymapp_e2e as local  # noqa: E402
from zymapp_e2e import ANSWERS, expect, expected_file, free_port, wait_for  # noqa: E402
import host_e2e as host  # noqa: E402

GROUP = "applications@group.example"
SENDER = "zymapp@board.example"
FORM_FILES = {1: "DISTRO.APP", 2: "COURIER.APP", 3: "ARTIST.APP"}
LABELS = {1: "distro", 2: "courier", 3: "artist"}


class MailSystem:
    """OpenSMTPD on 127.0.0.1, every recipient delivered into one Maildir;
    `sendmail` is the program zymapp-spool runs (msmtp with its own
    configuration)."""

    def __init__(self, root):
        self.root = root
        self.port = free_port()
        self.maildir = os.path.join(root, "mailbox", "Maildir")
        os.mkdir(os.path.join(root, "mailbox"))
        # smtpd delivers as the unprivileged user the table names.
        os.chmod(root, 0o755)
        shutil.chown(os.path.join(root, "mailbox"), "nobody")
        self.config = os.path.join(root, "smtpd.conf")
        with open(self.config, "w") as f:
            f.write('table everyone { "@" = "nobody" }\n'
                    "listen on 127.0.0.1 port %d\n"
                    'action "mailbox" maildir "%s" virtual <everyone>\n'
                    'match from any for any action "mailbox"\n' % (self.port, self.maildir))
        msmtprc = os.path.join(root, "msmtprc")
        with open(msmtprc, "w") as f:
            f.write("account default\nhost 127.0.0.1\nport %d\nfrom %s\n" % (self.port, SENDER))
        os.chmod(msmtprc, 0o600)
        self.sendmail = os.path.join(root, "sendmail")
        with open(self.sendmail, "w") as f:
            f.write('#!/bin/sh\nexec /usr/bin/msmtp -C %s "$@"\n' % msmtprc)
        os.chmod(self.sendmail, 0o755)
        self.process = None
        self.log = os.path.join(root, "smtpd.log")

    def start(self):
        with open(self.log, "ab") as log:
            self.process = subprocess.Popen(
                ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                 "mount -t tmpfs none /var/spool && mount -t tmpfs none /run && "
                 'exec smtpd -d -f "$0"', self.config],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log)

        def listening():
            expect(self.process.poll() is None, "smtpd ended: " + self.text())
            try:
                socket.create_connection(("127.0.0.1", self.port)).close()
                return True
            except OSError:
                return False
        wait_for("smtpd to listen", listening)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(20)
        self.process = None

    def text(self):
        with open(self.log, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def messages(self):
        new = os.path.join(self.maildir, "new")
        found = []
        for name in sorted(os.listdir(new)) if os.path.isdir(new) else []:
            with open(os.path.join(new, name), "rb") as f:
                found.append(email.message_from_bytes(f.read(), policy=email.policy.default))
        return found

    def wait_messages(self, count):
        """The messages once `count` have arrived, and none more a moment later."""
        wait_for("%d messages in the mailbox" % count, lambda: len(self.messages()) >= count,
                 30, lambda: " (%d there); smtpd said:\n%s" % (len(self.messages()),
                                                              self.text()[-3000:]))
        time.sleep(1)
        found = self.messages()
        expect(len(found) == count, "%d messages arrived, not %d" % (len(found), count))
        return found


class Spool:
    def __init__(self, root, name="spool"):
        self.path = os.path.join(root, name)
        for part in ("", "tmp", "new", "cur"):
            os.makedirs(os.path.join(self.path, part), exist_ok=True)

    def add(self, name, data):
        with open(os.path.join(self.path, "new", name), "wb") as f:
            f.write(data)

    def names(self, part):
        return sorted(os.listdir(os.path.join(self.path, part)))

    def read(self, part, name):
        with open(os.path.join(self.path, part, name), "rb") as f:
            return f.read()


def spool_name(index, kind, session="s%d" % os.getpid()):
    return "20261225T0400%02dZ.%s.%d.%s" % (index % 60, session, index, FORM_FILES[kind])


def run_spool(options, *arguments, locale="C.UTF-8", wait=True):
    command = [options.spool, *arguments]
    env = dict(os.environ, LANG=locale, LC_ALL=locale)
    if not wait:
        return subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    return subprocess.run(command, capture_output=True, env=env, timeout=120)


def mail(options, spool, mta, *extra, wait=True):
    return run_spool(options, "--spool", spool.path, "mail", "--to", GROUP, "--from", SENDER,
                     "--sendmail", mta.sendmail, *extra, wait=wait)


def check_message(message, name, data, show_text):
    """One arrived message: its headers, its text part reading as `show`
    does, and its attachment byte for byte."""
    kind = next(k for k, f in FORM_FILES.items() if name.endswith(f))
    alias = data.decode("cp437").split("\r\n")[2].split(": ", 1)[1].strip(" \u00a0")
    expect(message["From"] == SENDER, "From: %r" % message["From"])
    expect(message["To"] == GROUP, "To: %r" % message["To"])
    expect(message["Subject"] == "ZYMBRAL %s application: %s" % (LABELS[kind], alias),
           "Subject: %r" % message["Subject"])
    expect(message["MIME-Version"] == "1.0", "MIME-Version: %r" % message["MIME-Version"])
    expect(re.fullmatch(r"<%s@[A-Za-z0-9.-]+>" % re.escape(name), message["Message-ID"]),
           "Message-ID: %r" % message["Message-ID"])
    sent = email.utils.parsedate_to_datetime(message["Date"])
    expect(abs(time.time() - sent.timestamp()) < 300, "Date: %r" % message["Date"])
    expect(message.get_content_type() == "multipart/mixed", message.get_content_type())
    expect(not message.defects, "defects: %r" % message.defects)
    parts = list(message.iter_parts())
    expect(len(parts) == 2, "%d parts" % len(parts))
    text, attachment = parts
    expect(text.get_content_type() == "text/plain" and text.get_content_charset() == "utf-8",
           "text part %s %s" % (text.get_content_type(), text.get_content_charset()))
    expect(text.get_content().replace("\r\n", "\n") == show_text,
           "the text part\n%r\nnot as show gives it\n%r" % (text.get_content(), show_text))
    expect(attachment.get_content_type() == "application/octet-stream",
           attachment.get_content_type())
    expect(attachment.get_content_disposition() == "attachment" and
           attachment.get_filename() == FORM_FILES[kind],
           "attachment %r %r" % (attachment.get_content_disposition(), attachment.get_filename()))
    expect(attachment.get_content() == data, "the attachment differs from the spool's file")


def show(options, spool, name, locale="C.UTF-8"):
    result = run_spool(options, "--spool", spool.path, "show", name, locale=locale)
    expect(result.returncode == 0, "show %s: %r" % (name, result.stderr))
    return result.stdout.decode("utf-8")


def by_message_id(messages):
    found = {}
    for message in messages:
        name = message["Message-ID"].strip("<>").split("@")[0]
        expect(name not in found, "%s arrived twice" % name)
        found[name] = message
    return found


# ------------------------------------------------------------ the runs

def run_mail(root, options):
    """Three forms' files mailed; one filed away by hand first is not; bad
    addresses and a missing agent move nothing."""
    mta = MailSystem(root)
    spool = Spool(root)
    files = {spool_name(kind, kind): expected_file(kind, ANSWERS) for kind in (1, 2, 3)}
    for name, data in files.items():
        spool.add(name, data)
    marked = spool_name(4, 2)
    spool.add(marked, expected_file(2, host.SECOND_ANSWERS))

    listed = run_spool(options, "--spool", spool.path, "list")
    expect(listed.returncode == 0, listed.stderr)
    rows = listed.stdout.decode().splitlines()
    expect(len(rows) == 4, "list:\n" + listed.stdout.decode())
    for row, name in zip(rows, sorted(list(files) + [marked])):
        fields = row.split("  ")
        expect(fields[0] == name and "2026-12-25 04:00:" in row and
               ("Dr. Überfuß" in row or "Second Time" in row), "list row %r" % row)
    expect(" courier " in rows[1] and " distro " in rows[0] and " artist " in rows[2], rows)

    result = run_spool(options, "--spool", spool.path, "mark", marked)
    expect(result.returncode == 0 and spool.names("cur") == [marked], result.stderr)

    mta.start()
    try:
        for bad in ("-oQ/tmp/x@group.example", "pr@group.example\nBcc: x@y.example", ""):
            result = run_spool(options, "--spool", spool.path, "mail", "--to", bad,
                               "--sendmail", mta.sendmail)
            expect(result.returncode == 2 and b"--to" in result.stderr,
                   "--to %r: %d %r" % (bad, result.returncode, result.stderr))
        result = mail(options, spool, mta, "--sendmail", os.path.join(root, "no-such-agent"))
        expect(result.returncode == 1 and b"cannot run the mail agent" in result.stderr,
               "a missing agent: %d %r" % (result.returncode, result.stderr))
        expect(spool.names("cur") == [marked] and spool.names("new") == sorted(files),
               "moved without mailing: %r" % spool.names("cur"))

        result = mail(options, spool, mta)
        expect(result.returncode == 0, "mail: %r" % result.stderr)
        expect(result.stdout.decode().count("mailed ") == 3, result.stdout)
        expect(spool.names("new") == [] and spool.names("cur") == sorted(list(files) + [marked]),
               "new/ %r cur/ %r" % (spool.names("new"), spool.names("cur")))
        arrived = by_message_id(mta.wait_messages(3))
        expect(sorted(arrived) == sorted(files), "arrived: %r" % sorted(arrived))
        for name, data in files.items():
            check_message(arrived[name], name, data, show(options, spool, name))
            expect(spool.read("cur", name) == data, "the filed copy of %s changed" % name)
        # Nothing left: a second run sends nothing.
        result = mail(options, spool, mta)
        expect(result.returncode == 0 and result.stdout == b"", "second run: %r" % result.stdout)
    finally:
        mta.stop()


def run_agent_down(root, options):
    """The server stopped: nothing filed away, a clear message, exit 1;
    started again, the next run delivers each once."""
    mta = MailSystem(root)
    spool = Spool(root)
    files = {spool_name(i, 1 + i % 3): expected_file(1 + i % 3, ANSWERS) for i in range(3)}
    for name, data in files.items():
        spool.add(name, data)
    mta.start()
    mta.stop()
    result = mail(options, spool, mta)
    said = result.stderr.decode()
    expect(result.returncode == 1, "exit %d with the agent down" % result.returncode)
    expect(spool.names("cur") == [] and spool.names("new") == sorted(files), "files moved")
    for name in files:
        expect(re.search(r"%s: not sent, left in new/ for the next run: the mail agent \S+ "
                         r"exited with status [1-9]" % re.escape(name), said), said)
    expect("3 not mailed, 0 mailed" in said, said)
    expect("msmtp" in said, "msmtp's own reason is not passed on: " + said)

    mta.start()
    try:
        result = mail(options, spool, mta)
        expect(result.returncode == 0, "mail once the server is back: %r" % result.stderr)
        arrived = by_message_id(mta.wait_messages(3))
        expect(sorted(arrived) == sorted(files), "arrived %r" % sorted(arrived))
        for name, data in files.items():
            check_message(arrived[name], name, data, show(options, spool, name))
    finally:
        mta.stop()


def run_concurrent_runs(root, options):
    """Two mail runs at once over 50 applications: each delivered exactly once."""
    mta = MailSystem(root)
    spool = Spool(root)
    files = {}
    for i in range(50):
        kind = 1 + i % 3
        name = spool_name(i, kind)
        files[name] = expected_file(kind, dict(ANSWERS, alias="Caller %02d \u00fc" % i))
        spool.add(name, files[name])
    mta.start()
    try:
        runs = [mail(options, spool, mta, wait=False) for _ in range(2)]
        outputs = [run.communicate(timeout=120) for run in runs]
        for run, (out, err) in zip(runs, outputs):
            expect(run.returncode == 0, "a run ended %d: %r" % (run.returncode, err))
        mailed = [re.findall(r"mailed (\S+) to", out.decode()) for out, _ in outputs]
        both = mailed[0] + mailed[1]
        expect(sorted(both) == sorted(files), "the runs mailed %d names, %d of them distinct"
               % (len(both), len(set(both))))
        print("the two runs mailed %d and %d" % (len(mailed[0]), len(mailed[1])))
        expect(spool.names("new") == [] and spool.names("cur") == sorted(files),
               "new/ holds %d, cur/ %d" % (len(spool.names("new")), len(spool.names("cur"))))
        arrived = by_message_id(mta.wait_messages(50))
        expect(sorted(arrived) == sorted(files), "arrived: %r" % sorted(arrived))
        for name, data in files.items():
            expect(arrived[name].get_payload()[1].get_content() == data, name + " differs")
    finally:
        mta.stop()


def start_host(root, options, name):
    """A front end: zymapp-telnet behind systemd-socket-activate with its
    own spool under root/name."""
    os.mkdir(os.path.join(root, name))
    place = host.Place(os.path.join(root, name))
    return place, host.Server(place, options)


def run_show_cp437(root, options):
    """An 8-bit caller types code page 437 into the courier form through the
    host: show gives it as the right Unicode in a UTF-8 locale, as '?' in
    an ASCII one; list gives the alias."""
    place, server = start_host(root, options, "board")
    try:
        caller = host.connect(server, terminal_type="ANSI-BBS", utf8=False)
        local.wait_for_menu(caller)
        local.choose_form(caller, 2)
        _, data = host.fill(caller, 2, host.CP437_ANSWERS)
        host.leave(caller)
        caller.wait_closed()
        server.wait_sessions(1)
    finally:
        server.stop()
    spool = Spool(place.root)
    names = spool.names("new")
    expect(len(names) == 1 and spool.read("new", names[0]) == data, "delivered %r" % names)
    expect(b"\x81" in data and b"\xff" in data and b"\xb0\xb1\xb2" in data, "typed %r" % data)
    text = show(options, spool, names[0])
    expect(text == data.decode("cp437").replace("\r\n", "\n"), "show gave\n" + text)
    for typed in ("Dr. \u00fcber\u00a0\u00a0x", "\u00a0 \u2591\u2592\u2593"):
        expect(typed in text, "%r not shown: %r" % (typed, text))
    ascii_text = show(options, spool, names[0], locale="C")
    expect("Dr. ?ber??x" in ascii_text and ascii_text.isascii(), "in C: %r" % ascii_text)
    listed = run_spool(options, "--spool", spool.path, "list").stdout.decode()
    expect(listed.rstrip("\n").endswith("  Dr. \u00fcber\u00a0\u00a0x"), "list: %r" % listed)


def run_two_hosts(root, options):
    """Two front ends, each with its host and spool; a caller on each
    completes the courier form (one in UTF-8, one in code page 437); each
    front end's zymapp-spool mail, as the service runs it from its
    configuration, hands its application to msmtp and the one mail system:
    each arrives once in the one mailbox, its attachment the local run's
    file."""
    local_dir = os.path.join(root, "local")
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

    mta = MailSystem(root)
    mta.start()
    try:
        fronts = []
        for name, utf8 in (("east", True), ("west", False)):
            place, server = start_host(root, options, name)
            try:
                caller = host.connect(server, terminal_type="XTERM" if utf8 else "ANSI-BBS",
                                      utf8=utf8)
                local.wait_for_menu(caller)
                local.choose_form(caller, 2)
                host.fill(caller, 2, ANSWERS)
                host.leave(caller)
                caller.wait_closed()
                server.wait_sessions(1)
            finally:
                server.stop()
            config = os.path.join(place.root, "spool.conf")
            with open(config, "w") as f:
                f.write("# front end %s\nto = %s\nfrom = %s\nsendmail = %s\nspool = %s\n"
                        % (name, GROUP, SENDER, mta.sendmail, place.spool))
            fronts.append((Spool(place.root), config))
        for spool, config in fronts:
            expect(len(spool.names("new")) == 1, "delivered: %r" % spool.names("new"))
            result = run_spool(options, "--config", config, "mail")
            expect(result.returncode == 0, "mail: %r" % result.stderr)
            expect(spool.names("new") == [] and len(spool.names("cur")) == 1, "not filed away")
        arrived = by_message_id(mta.wait_messages(2))
        names = [spool.names("cur")[0] for spool, _ in fronts]
        expect(sorted(arrived) == sorted(names), "arrived %r, delivered %r" % (sorted(arrived),
                                                                              names))
        for spool, _ in fronts:
            name = spool.names("cur")[0]
            check_message(arrived[name], name, local_file, show(options, spool, name))
    finally:
        mta.stop()


RUNS = {
    "mail": run_mail,
    "agent_down": run_agent_down,
    "concurrent_runs": run_concurrent_runs,
    "show_cp437": run_show_cp437,
    "two_hosts": run_two_hosts,
}


def main():
    options, run = host.command_line(
        "spool_e2e.py", [("spool", "ZYMAPP_SPOOL"), ("host", "ZYMAPP_TELNET"), ("zymapp", "ZYMAPP")],
        RUNS)
    host.run_in_temporary("zymapp-spool-e2e-", run, lambda root: RUNS[run](root, options))


if __name__ == "__main__":
    main()
