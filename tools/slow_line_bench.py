#!/usr/bin/python3
"""slow_line_bench: what a caller on a slow line waits for.

Usage: slow_line_bench.py ZYMAPP_TELNET ZYMAPP [--rates 240,960,3360]
                          [--prompt-seconds 10]

The host runs behind systemd-socket-activate on a loopback port, as the
shipped socket unit runs it. Each caller names the terminal type ANSI (code
page 437), has a 2 KB receive buffer and reads at a fixed rate, as a modem
line between a modem-to-telnet bridge and the caller would (240 B/s is 2,400
baud). Every rate runs at once, each with its own host.

A caller at full speed goes first and records every screen of each
animation as it arrived (colours included). Then each slow caller opens the
about screen, the hidden screen and the closing sequence in turn, and sits
at each one's prompt for --prompt-seconds before pressing a key. Reported
per screen and rate:

  final frame   from the key until the last frame of the animation is on the
                caller's screen (its prompt drawn)
  bytes         received from the key until then
  frames        the full-speed screens of the animation that the caller's
                screen showed, of all of them (the rest were skipped)
  prompt key    from the key at the prompt until the next screen is shown (the
                menu; after the closing prompt, the host hanging up), and the
                bytes received meanwhile
Needs Debian's python3-pyte and systemd-socket-activate.
"""

import argparse
import os
import shutil
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "host"))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import host_e2e as e2e  # noqa: E402
from zymapp_e2e import FORM_NAMES, RunFailed, expect  # noqa: E402

SLOGAN_ROW = 19  # the closing's slogan is chosen by the time of day: left out of comparisons

# The screens: the key that opens each, and what ends a wait at its prompt.
SCREENS = [("about", "\x1ba"), ("hidden", "\xa0"), ("closing", "-")]


def menu_shown(screen):
    rows = screen.display
    return screen.cursor.hidden and all(
        rows[14 + index][35:35 + len(name)] == name for index, name in FORM_NAMES.items())


class LineCaller(e2e.Caller):
    """A cp437 caller that keeps the screens it passes through, with the time
    and the bytes received so far."""

    def __init__(self, *args, **caller):
        self.seen = []          # (arrival, bytes so far, signature, menu shown)
        self.recording = False
        self.changed = threading.Condition()
        self.leave_out = None
        self.row_signatures = [None] * 25
        super().__init__(*args, **caller)

    def take(self, chunk):
        """Takes `chunk` in, keeping the screen as it stood before each escape
        sequence in it, so that every whole frame on the way is seen whatever
        a read boundary splits. At full speed each read is one whole update
        of the program's."""
        if not self.recording:
            return super().take(chunk)
        pieces = chunk.split(b"\x1b") if self.rate else [chunk]
        for index, piece in enumerate(pieces):
            super().take((b"\x1b" if index else b"") + piece)
            if index + 1 < len(pieces) or piece:
                self.seen.append((time.monotonic(), len(self.wire), self.screen_signature(),
                                  menu_shown(self.screen)))

    def arrived(self, chunk):
        with self.changed:
            self.changed.notify_all()

    def screen_signature(self):
        """The screen's characters and colours, row by row (the rows changed
        since the last call looked at anew)."""
        for y in self.screen.dirty:
            if y < 25:
                line = self.screen.buffer[y]
                self.row_signatures[y] = tuple(line[x] for x in range(80))
        self.screen.dirty.clear()
        return tuple(row for y, row in enumerate(self.row_signatures) if y + 1 != self.leave_out)

    def start(self, leave_out=None):
        """Records the screens from now on, this one first."""
        with self.lock:
            self.leave_out = leave_out
            now = time.monotonic()
            self.seen = [(now, len(self.wire), self.screen_signature(), menu_shown(self.screen))]
            self.recording = True
            return now, len(self.wire)

    def wait_until(self, what, check, seconds):
        """Waits until check(entry) holds for a screen seen since start();
        returns that entry."""
        deadline = time.monotonic() + seconds
        with self.changed:
            while True:
                with self.lock:
                    for entry in self.seen:
                        if check(entry):
                            return entry
                    closed = self.closed
                left = deadline - time.monotonic()
                if closed or left <= 0:
                    raise RunFailed("%d B/s: waited %gs for %s; the screen:\n%s" % (
                        self.rate, seconds, what, "\n".join(self.rows())))
                self.changed.wait(min(left, 0.5))


def wait_for_menu(caller, seconds):
    """Waits for the menu, recorded since the last start()."""
    caller.wait_until("the menu", lambda entry: entry[3], seconds)


def record_reference(server, settle):
    """The full-speed screens of each animation, from its key until its
    prompt has stood `settle` seconds; the last is the final frame."""
    caller = e2e.connect(server, kind=LineCaller, terminal_type="ANSI", utf8=False)
    caller.start()
    wait_for_menu(caller, e2e.WAIT_SECONDS)
    frames = {}
    for name, key in SCREENS:
        caller.start(SLOGAN_ROW if name == "closing" else None)
        caller.type(key)
        time.sleep(settle)
        with caller.lock:
            screens = []
            for entry in caller.seen[1:]:  # from the first update after the key
                if not screens or screens[-1] != entry[2]:
                    screens.append(entry[2])
        # The prompt's shimmer changes colours only; its frame drawn is the
        # animation's end: the first screen with the final characters.
        final = screens[-1]
        chars = [tuple(cell[0] for cell in row) for row in final]
        end = next(i for i, s in enumerate(screens) if [tuple(c[0] for c in row) for row in s] == chars)
        frames[name] = screens[:end + 1]
        caller.start()
        caller.keys("k")
        if name != "closing":
            wait_for_menu(caller, e2e.WAIT_SECONDS)
    caller.socket.close()
    return frames


def measure(server, rate, reference, prompt_seconds, results):
    caller = e2e.connect(server, kind=LineCaller, terminal_type="ANSI", utf8=False, rate=rate)
    line_seconds = 40 * 1024 / max(rate, 1) + 60  # room for today's backlog at 2,400 baud
    try:
        caller.start()
        wait_for_menu(caller, line_seconds)
        time.sleep(1)
        for name, key in SCREENS:
            frames = reference[name]
            started, start_bytes = caller.start(SLOGAN_ROW if name == "closing" else None)
            caller.type(key)
            final_chars = [tuple(cell[0] for cell in row) for row in frames[-1]]
            final = caller.wait_until(
                "the final frame of " + name,
                lambda entry: [tuple(c[0] for c in row) for row in entry[2]] == final_chars,
                line_seconds)
            time.sleep(prompt_seconds)
            with caller.lock:
                shown = {entry[2] for entry in caller.seen}
            # The final frame is there (its characters; the prompt's colours
            # move on); the others must have stood whole.
            delivered = 1 + sum(1 for frame in frames[:-1] if frame in shown)
            pressed, pressed_bytes = caller.start()
            caller.keys("k")
            if name == "closing":
                caller.wait_closed(line_seconds)
                back, back_bytes = time.monotonic(), len(caller.wire)
            else:
                back, back_bytes = caller.wait_until("the menu after " + name,
                                                     lambda entry: entry[3], line_seconds)[:2]
            results[(rate, name)] = (final[0] - started, final[1] - start_bytes, delivered,
                                     len(frames), back - pressed, back_bytes - pressed_bytes)
    except RunFailed as failure:
        results[(rate, "error")] = str(failure)
    finally:
        caller.socket.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("host")
    parser.add_argument("zymapp")
    parser.add_argument("--rates", default="240,960,3360")
    parser.add_argument("--prompt-seconds", type=float, default=10)
    arguments = parser.parse_args()
    rates = [int(rate) for rate in arguments.rates.split(",")]
    options = argparse.Namespace(host=os.path.abspath(arguments.host),
                                 zymapp=os.path.abspath(arguments.zymapp), no_memory_limit=False)
    root = tempfile.mkdtemp(prefix="slow-line-bench-")
    servers = []
    try:
        def server(name):
            place = e2e.Place(os.path.join(root, name))
            started = e2e.Server(place, options, "--idle", "3600")
            servers.append(started)
            return started

        for name in ["reference", *map(str, rates)]:
            os.mkdir(os.path.join(root, name))
        reference = record_reference(server("reference"), 4)
        results = {}
        threads = [threading.Thread(target=measure, args=(server(str(rate)), rate, reference,
                                                          arguments.prompt_seconds, results))
                   for rate in rates]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        print("| Line | Screen | Key -> final frame | Bytes | Frames shown | "
              "Key after %g s at the prompt -> next screen | Bytes |" % arguments.prompt_seconds)
        print("|---|---|---|---|---|---|---|")
        for rate in rates:
            if (rate, "error") in results:
                print("| %d B/s | %s |" % (rate, results[(rate, "error")]))
            for name, _ in SCREENS:
                if (rate, name) not in results:
                    continue
                final, count, delivered, frames, back, back_count = results[(rate, name)]
                print("| %d B/s | %s | %.2f s | %d | %d of %d | %.2f s | %d |" % (
                    rate, name, final, count, delivered, frames, back, back_count))
    finally:
        for started in servers:
            started.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
