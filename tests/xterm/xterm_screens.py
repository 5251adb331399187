#!/usr/bin/env python3
"""The built zymapp in a real xterm (under Xvfb), checked pixel by pixel.

Usage: xterm_screens.py ZYMAPP ZYM_SCREEN [--keep DIR]

xterm runs zymapp at 80 x 25 with DejaVu Sans Mono 11 in a UTF-8 locale, on
an X display of its own (Xvfb -displayfd), so runs can go in parallel. Keys
go in through the X server's test extension as a user's would (xdotool). At
each moment below the program waits at a key prompt with a known screen,
computed by the program's own model: zym_screen --run KEYS --at MS writes that
screen as 80 x 25 character and attribute bytes. Each screen is reached from
the main menu, which is judged again after it.

The test waits until the window shows the model's picture (every cell with
visible ink has a lit pixel, and the screen before has gone from the cells
that are now black), then takes a screenshot of the window and fails
when any pixel of a black cell is not black. A black cell holds nothing
visible: a blank (0x20, 0x00, 0xFF) on background 0, or any character in
black on black. The one allowance is the glyph's own overhang: xterm draws a
text run's glyphs without clipping them to their cells, and block, shade and
line glyphs of this font spread one pixel column into the cell next to them,
so the edge column of a black cell beside a cell with visible ink may be lit
by that neighbour's glyph as drawn in this very frame. Anything else lit in a
black cell is left behind by an earlier screen.

--keep DIR writes each judged screenshot to DIR as NAME.ppm.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

WAIT_SECONDS = 15  # for any one thing: the display, the window, a screen
COLUMNS, ROWS = 80, 25
BORDER = 2  # xterm's internal border (-b), left out of the cells
OVERHANG = 1  # pixel columns a glyph may spread into the cell beside it
BLANKS = (0x00, 0x20, 0xFF)

# The moments judged: the key that leads there from the main menu (xdotool
# key names), the same key as zym_screen types it, and a virtual time well
# into the prompt that ends the screen.
MOMENTS = [
    ("help", "F1", r"\eOP", 8000),
    ("about", "alt+a", r"\ea", 8000),
    ("hidden", "nobreakspace", r"\xc2\xa0", 8000),
    ("closing", "minus", "-", 8000),
]
MENU_MODEL = ("", 500)


class Failed(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failed(message)


def wait_until(what, check, seconds=WAIT_SECONDS):
    deadline = time.monotonic() + seconds
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failed("waited %ds for %s" % (seconds, what))
        time.sleep(0.05)


# ------------------------------------------------------------ the model

def model(zym_screen, directory, keys, at_ms):
    """The model's screen: a list of (character, attribute) by cell index."""
    path = os.path.join(directory, "model.bin")
    subprocess.run([zym_screen, "-o", path, "--run", keys, "--at", str(at_ms)], check=True)
    with open(path, "rb") as f:
        data = f.read()
    expect(len(data) == 2 * COLUMNS * ROWS, "zym_screen wrote %d bytes" % len(data))
    return [(data[2 * i], data[2 * i + 1]) for i in range(COLUMNS * ROWS)]


def is_black(cell):
    character, attribute = cell
    foreground, background = attribute & 0x0F, (attribute >> 4) & 0x07
    return background == 0 and (character in BLANKS or foreground == 0)


def has_ink(cell):
    """A cell xterm lights pixels in: a glyph in a colour other than its
    background, or any background but black."""
    character, attribute = cell
    foreground, background = attribute & 0x0F, (attribute >> 4) & 0x07
    return background != 0 or (character not in BLANKS and foreground != background)


# ------------------------------------------------------------ the display

class Display:
    """Xvfb with one xterm running zymapp; everything started ended by close()."""

    def __init__(self, directory):
        self.processes = []
        self.directory = directory

    def start(self, zymapp):
        read_end, write_end = os.pipe()
        self.processes.append(subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"], pass_fds=[write_end], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL))
        os.close(write_end)
        number = self.read_display_number(read_end)
        self.environment = dict(os.environ, DISPLAY=":" + number, LANG="C.UTF-8",
                                LC_ALL="C.UTF-8")
        self.environment.pop("XAUTHORITY", None)
        title = "zymapp-xterm-%d" % os.getpid()
        # The exit code lands in "rc" once the program has ended.
        command = "cd \"$1\" || exit; \"$2\"; echo $? > rc"
        error_path = os.path.join(self.directory, "xterm.err")
        with open(error_path, "wb") as error_file:
            self.processes.append(subprocess.Popen(
                ["xterm", "-fa", "DejaVu Sans Mono", "-fs", "11",
                 "-geometry", "%dx%d" % (COLUMNS, ROWS), "-b", str(BORDER), "-title", title,
                 "-e", "sh", "-c", command, "sh", self.directory, zymapp],
                env=self.environment, stdout=subprocess.DEVNULL, stderr=error_file))
        try:
            self.window = wait_until("the xterm window", lambda: self.text_area(title))
        except Failed as failure:
            with open(error_path, errors="replace") as f:
                raise Failed("%s (xterm %s; it said: %r)" % (
                    failure, "running" if self.processes[-1].poll() is None else "ended",
                    f.read()[-500:])) from None
        info = self.run("xwininfo", "-id", self.window)
        width = int(info.split("Width:")[1].split()[0])
        height = int(info.split("Height:")[1].split()[0])
        expect((width - 2 * BORDER) % COLUMNS == 0 and (height - 2 * BORDER) % ROWS == 0,
               "the xterm text area is %d x %d pixels: not 80 x 25 whole cells" % (width, height))
        self.cell_width = (width - 2 * BORDER) // COLUMNS
        self.cell_height = (height - 2 * BORDER) // ROWS
        self.run("xdotool", "windowfocus", "--sync", self.window)
        # xdotool types a key missing from the keyboard map through a keycode
        # it maps for the moment and maps back at once, which xterm may read
        # only after the change back: such keys get a keycode of their own.
        keysyms = self.run("xmodmap", "-pke")
        free = [line.split()[1] for line in keysyms.splitlines() if line.rstrip().endswith("=")]
        for key in sorted({key for _, key, _, _ in MOMENTS if "+" not in key}):
            if (" %s " % key) not in keysyms + " ":
                expect(free, "no free keycode for %s" % key)
                self.run("xmodmap", "-e", "keycode %s = %s" % (free.pop(), key))

    def text_area(self, title):
        """The id of the xterm's text area, the one child of its top-level
        window, once it is on the screen."""
        for top in self.run("xdotool", "search", "--name", title, check=False).split():
            lines = self.run("xwininfo", "-children", "-id", top, check=False).splitlines()
            for i, line in enumerate(lines[:-1]):
                if line.strip().endswith("child:"):
                    child = lines[i + 1].split()[0]
                    if "IsViewable" in self.run("xwininfo", "-id", child, check=False):
                        return child
        return None

    @staticmethod
    def read_display_number(read_end):
        text = b""
        deadline = time.monotonic() + WAIT_SECONDS
        os.set_blocking(read_end, False)
        while not text.endswith(b"\n"):
            expect(time.monotonic() < deadline, "Xvfb gave no display number")
            try:
                chunk = os.read(read_end, 16)
            except BlockingIOError:
                time.sleep(0.02)
                continue
            expect(chunk, "Xvfb ended before it gave a display number")
            text += chunk
        os.close(read_end)
        return text.decode().strip()

    def run(self, *command, check=True):
        result = subprocess.run(command, env=self.environment, capture_output=True, text=True,
                                timeout=WAIT_SECONDS)
        if check and result.returncode != 0:
            raise Failed("%s: %s" % (" ".join(command), result.stderr.strip()))
        return result.stdout if result.returncode == 0 else ""

    def key(self, name):
        self.run("xdotool", "key", name)

    def screenshot(self):
        """The text area's pixels: (width, height, RGB bytes)."""
        data = subprocess.run(["import", "-window", self.window, "-depth", "8", "ppm:-"],
                              env=self.environment, capture_output=True, check=True,
                              timeout=WAIT_SECONDS).stdout
        magic, width, height, depth, pixels = data.split(maxsplit=4)
        expect(magic == b"P6" and depth == b"255", "import wrote no 8-bit PPM")
        return int(width), int(height), pixels

    def exit_code(self):
        path = os.path.join(self.directory, "rc")
        wait_until("the program's end", lambda: os.path.isfile(path) and os.path.getsize(path))
        with open(path) as f:
            return f.read().strip()

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
            process.wait()


# ------------------------------------------------------------ the check

class Screen:
    def __init__(self, display, shot):
        self.display = display
        self.width, self.height, self.pixels = shot

    def pixel(self, x, y):
        offset = 3 * (y * self.width + x)
        return self.pixels[offset:offset + 3]

    def cell_pixels(self, index, left=0, right=0):
        """The pixels of cell `index`, less `left` and `right` edge columns."""
        w, h = self.display.cell_width, self.display.cell_height
        x0 = BORDER + (index % COLUMNS) * w
        y0 = BORDER + (index // COLUMNS) * h
        for y in range(y0, y0 + h):
            for x in range(x0 + left, x0 + w - right):
                yield x, y, self.pixel(x, y)

    def unlit_ink(self, cells):
        """The cells with visible ink in the model that show no lit pixel."""
        return [i for i, cell in enumerate(cells) if has_ink(cell) and
                not any(p != b"\0\0\0" for _, _, p in self.cell_pixels(i))]

    def lit_inside(self, indexes):
        """The cells among `indexes` with a lit pixel away from their edges."""
        return [i for i in indexes if any(p != b"\0\0\0" for _, _, p in
                                          self.cell_pixels(i, OVERHANG, OVERHANG))]

    def stray_pixels(self, cells):
        """Lit pixels in the model's black cells: (row, column, x, y, RGB)."""
        stray = []
        for i, cell in enumerate(cells):
            if not is_black(cell):
                continue
            column = i % COLUMNS
            left = OVERHANG if column > 0 and has_ink(cells[i - 1]) else 0
            right = OVERHANG if column < COLUMNS - 1 and has_ink(cells[i + 1]) else 0
            for x, y, p in self.cell_pixels(i, left, right):
                if p != b"\0\0\0":
                    stray.append((i // COLUMNS + 1, column + 1, x, y, p.hex()))
        return stray


def wait_for_picture(display, cells, what, before=None):
    """The first screenshot, taken twice in a row, that shows every inked cell
    of `cells` and no longer shows the ink of the screen `before` where
    `cells` is black (the cells' inner pixels: an edge may keep a mark, which
    the check is there to find)."""
    gone = [i for i, cell in enumerate(cells) if before and is_black(cell) and has_ink(before[i])]

    def shown():
        screen = Screen(display, display.screenshot())
        if screen.unlit_ink(cells) or screen.lit_inside(gone):
            return None
        return screen

    try:
        wait_until(what, shown)
    except Failed:
        screen = Screen(display, display.screenshot())

        def places(indexes):
            return [(i // COLUMNS + 1, i % COLUMNS + 1) for i in indexes[:12]]

        raise Failed("waited %ds for %s; (row, column) still dark: %s; still lit: %s" % (
            WAIT_SECONDS, what, places(screen.unlit_ink(cells)), places(screen.lit_inside(gone))))
    # The frame that completed the picture may still be clearing cells after it.
    time.sleep(0.3)
    return wait_until(what, shown)


def describe(stray):
    cells = {}
    for row, column, x, y, rgb in stray:
        cells.setdefault((row, column), []).append("(%d,%d)#%s" % (x, y, rgb))
    return "\n".join("  row %d, column %d: %d pixels, e.g. %s" % (
        row, column, len(pixels), " ".join(pixels[:4])) for (row, column), pixels in cells.items())


def main():
    arguments = sys.argv[1:]
    keep = None
    if "--keep" in arguments:
        at = arguments.index("--keep")
        keep = arguments[at + 1]
        del arguments[at:at + 2]
    zymapp, zym_screen = (os.path.abspath(a) for a in arguments)
    directory = tempfile.mkdtemp(prefix="zym-xterm-")
    display = Display(directory)
    failures = []
    try:
        menu = model(zym_screen, directory, *MENU_MODEL)
        display.start(zymapp)

        def judge(what, cells, before):
            screen = wait_for_picture(display, cells, what, before)
            if keep:
                name = what.replace(" ", "-") + ".ppm"
                with open(os.path.join(keep, name), "wb") as f:
                    f.write(b"P6 %d %d 255\n" % (screen.width, screen.height) + screen.pixels)
            stray = screen.stray_pixels(cells)
            if stray:
                failures.append("%s: %d lit pixels in black cells\n%s" % (
                    what, len(stray), describe(stray)))

        wait_for_picture(display, menu, "the main menu")
        for name, key, typed, at_ms in MOMENTS:
            cells = model(zym_screen, directory, typed, at_ms)
            display.key(key)
            judge("the %s screen" % name, cells, menu)
            display.key("k")
            if name != "closing":
                judge("the main menu after the %s screen" % name, menu, cells)
        code = display.exit_code()
        expect(code == "0", "zymapp ended with %s" % code)
        expect(not failures, "\n".join(failures))
    except Failed as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        display.close()
        shutil.rmtree(directory, ignore_errors=True)
    print("passed: the help, about, hidden and closing screens and the menu after each show "
          "black wherever the model is black")
    return 0


if __name__ == "__main__":
    sys.exit(main())
