#!/usr/bin/python3
"""The web page in a real browser: Debian's chromium, headless, opens the page
that websocketd serves on a free loopback port, websocketd runs the session
host in its web mode for each connection, and the test plays the program
through the page as a visitor would, reading the screen from xterm.js's
buffer through the page.

Usage: zymapp_web.py HOST STATIC RUN [HOST-ARGUMENT...], where HOST is
zymapp-telnet, STATIC the page's built files and RUN one of the names in RUNS;
       zymapp_web.py HOST STATIC screenshot OUT.png writes the page at the menu.

Each run has its own temporary directory holding the sessions' working
directories, the spool, the downloads and the browser's profile.
"""

import glob
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webrun import (SOURCE, RunFailed, Server, console_errors, expect, free_port,  # noqa: E402
                    listening, start_browser, wait_for)
from zymapp_e2e import (ANSWERS, CLOSING_PROMPT, FORM_NAMES, FORM_PROMPT, FORMS,  # noqa: E402
                        expected_file)

ENDED = "The session has ended."


class Visitor:
    """One visitor's browser on the page: its screen, its keys, its downloads."""

    def __init__(self, driver, downloads):
        self.driver = driver
        self.downloads = downloads

    def screen(self):
        return self.driver.execute_script("return window.zymScreen ? window.zymScreen() : null")

    def rows(self):
        screen = self.screen()
        return screen["rows"] if screen else [""] * 25

    def text(self, x, y, length):
        return self.rows()[y - 1][x - 1:x - 1 + length]

    def cursor(self):
        """The cursor's column and row, from 1."""
        screen = self.screen()
        return screen["x"], screen["y"]

    def describe(self):
        return "; the screen:\n" + "\n".join(self.rows())

    def wait(self, what, check, seconds=15):
        return wait_for(what, check, seconds, self.describe)

    def wait_text(self, x, y, text):
        self.wait("%r at (%d, %d)" % (text, x, y), lambda: self.text(x, y, len(text)) == text)

    def wait_in_row(self, y, text):
        self.wait("%r on row %d" % (text, y), lambda: text in self.rows()[y - 1])

    def type(self, *keys):
        """Typed on the keyboard (text, and selenium's Keys), into whatever
        has the focus, as a visitor's keys go: the page must keep it on the
        screen."""
        ActionChains(self.driver).send_keys(*keys).perform()

    def alt(self, letter):
        ActionChains(self.driver).key_down(Keys.ALT).send_keys(letter).key_up(Keys.ALT).perform()

    def tap(self, key):
        """A finger on one of the key buttons below the screen."""
        button = self.driver.find_element(By.CSS_SELECTOR, "#keys button[data-key='%s']" % key)
        finger = PointerInput(interaction.POINTER_TOUCH, "finger")
        actions = ActionBuilder(self.driver, mouse=finger)
        actions.pointer_action.move_to(button).pointer_down().pause(0.05).pointer_up()
        actions.perform()

    def status(self):
        return self.driver.find_element(By.ID, "status").text

    def wait_for_menu(self):
        for index, name in FORM_NAMES.items():
            self.wait_text(36, 15 + index, name)

    def fill_form(self, kind, answers):
        """Types every field of form `kind` at its prompt, each answer ended by Enter."""
        name, fields = FORMS[kind]
        self.wait_text(80 - len(FORM_NAMES[kind]), 4 if kind != 3 else 5, FORM_NAMES[kind])
        for prompt, x, y, member in fields:
            visible = (prompt or "").ljust(64)
            self.wait("field %s at (%d, %d)" % (member, x, y),
                      lambda: self.cursor() == (x, y)
                      and self.text(9, 23, 64) == visible)
            if answers[member]:
                self.type(answers[member])
                self.wait_text(x, y, answers[member][:80 - x + 1])
            self.type(Keys.ENTER)
        return name

    def download(self, name, seconds=15):
        """Clicks the page's link for `name` and returns the file the browser saved."""
        link = self.wait("the download link for " + name, lambda: self.driver.find_elements(
            By.CSS_SELECTOR, "#downloads a[download='%s']" % name))[0]
        expect(link.text == "Download " + name, "the link says %r" % link.text)
        link.click()
        path = os.path.join(self.downloads, name)
        self.wait("%s to be saved" % name, lambda: os.path.isfile(path) and not glob.glob(
            os.path.join(self.downloads, "*.crdownload")), seconds)
        with open(path, "rb") as file:
            return file.read()


class Run:
    def __init__(self, host, static, directory, host_arguments=()):
        self.directory = directory
        # The spool as the deployed unit gives it: in systemd's state directory,
        # which reaches the host through the launch script and websocketd.
        self.state = os.path.join(directory, "state")
        self.spool = os.path.join(self.state, "spool")
        self.work = os.path.join(directory, "work")
        os.makedirs(self.work)
        os.makedirs(self.state)
        self.command = [host, "--web", "--work-dir", self.work, *host_arguments]
        self.static = static
        self.servers = []
        self.drivers = []
        self.proxy = None

    def server(self, **options):
        server = Server(self.directory, self.static, self.command,
                        environment=dict(os.environ, STATE_DIRECTORY=self.state), **options)
        self.servers.append(server)
        return server

    def visitor(self, server, width=1340, height=1100, url=None, device=None, arguments=()):
        downloads = tempfile.mkdtemp(prefix="downloads-", dir=self.directory)
        driver = start_browser(downloads, width, height, device, arguments)
        self.drivers.append(driver)
        driver.get(url or server.url)
        return Visitor(driver, downloads)

    def delivered(self):
        """The spool's delivered files, oldest first: [(name, bytes)]."""
        paths = sorted(glob.glob(os.path.join(self.spool, "new", "*")), key=os.path.getmtime)
        result = []
        for path in paths:
            with open(path, "rb") as file:
                result.append((os.path.basename(path), file.read()))
        return result

    def check_left_nothing(self, server):
        """Every session has ended: no host or program runs under websocketd,
        no working directory is left, nothing half-written in the spool."""
        def children():
            found = []
            for process in glob.glob("/proc/[0-9]*"):
                try:
                    with open(process + "/status") as file:
                        parent = [line.split()[1] for line in file if line.startswith("PPid:")]
                    cwd = os.readlink(process + "/cwd")
                    with open(process + "/cmdline", "rb") as file:
                        command = file.read().replace(b"\0", b" ").decode(errors="replace")
                except OSError:
                    continue
                if parent == [str(server.process.pid)] or cwd.startswith(self.work + "/"):
                    found.append(command)
            return found
        wait_for("the sessions' processes to end", lambda: not children(),
                 describe=lambda: ": " + "; ".join(children()))
        wait_for("the working directories to go", lambda: not os.listdir(self.work),
                 describe=lambda: ": " + ", ".join(os.listdir(self.work)))
        spool_tmp = os.path.join(self.spool, "tmp")
        left = os.listdir(spool_tmp) if os.path.isdir(spool_tmp) else []
        expect(not left, "left in the spool's tmp/: %r" % left)

    def close(self):
        for driver in self.drivers:
            driver.quit()
        for server in self.servers:
            server.close()
        if self.proxy:
            self.proxy.close()


class Nginx:
    """nginx in the foreground with a configuration, logs and temporary files
    of its own in `place`; its access log tells each request's scheme,
    client, request line and status."""

    def __init__(self, place, process, scheme, ports):
        self.place = place
        self.process = process
        self.ports = ports  # the page's, then (with TLS) the plain port's that redirects
        self.url = "%s://127.0.0.1:%d/zymapp/" % (scheme, ports[0])

    def access_log(self):
        with open(os.path.join(self.place, "access.log")) as file:
            return file.read().splitlines()

    def close(self):
        self.process.terminate()
        self.process.wait(5)


def shipped_site():
    """web/zymapp.nginx, which the sysop guide shows as it is."""
    with open(os.path.join(SOURCE, "web", "zymapp.nginx")) as file:
        site = file.read()
    with open(os.path.join(SOURCE, "docs", "sysop.md")) as file:
        expect(site.strip() in file.read(), "docs/sysop.md does not show web/zymapp.nginx as it is")
    return site


def edited(text, old, new):
    expect(text.count(old) == 1, "web/zymapp.nginx has %d of %r" % (text.count(old), old))
    return text.replace(old, new)


def start_nginx(run, server, tls=None):
    """nginx on free loopback ports with web/zymapp.nginx, passing /zymapp/ to
    `server`. With `tls` (the certificate's and key's paths) the whole site
    file: its listen lines on free ports (IPv4 only), its certificate lines
    naming the test's. Without, the file's http-level lines and its location
    in a plain-HTTP server."""
    site = edited(shipped_site(), "127.0.0.1:8080", "127.0.0.1:%d" % server.port)
    place = os.path.join(run.directory, "nginx")
    os.makedirs(os.path.join(place, "temp"))
    for _ in range(5):
        if tls:
            ports = [free_port(), free_port()]
            text = site
            for old, new in (("listen 443 ssl;", "listen 127.0.0.1:%d ssl;" % ports[0]),
                             ("listen 80;", "listen 127.0.0.1:%d;" % ports[1]),
                             ("listen [::]:443 ssl;", ""), ("listen [::]:80;", ""),
                             ("/etc/letsencrypt/live/art.example.org/fullchain.pem", tls[0]),
                             ("/etc/letsencrypt/live/art.example.org/privkey.pem", tls[1])):
                text = edited(text, old, new)
        else:
            ports = [free_port()]
            location = site[site.index("    location /zymapp/ {"):]
            location = location[:location.index("\n    }\n") + 6]
            text = "%s\nserver {\n    listen 127.0.0.1:%d;\n%s}\n" % (
                site[:site.index("server {")], ports[0], location)
        with open(os.path.join(place, "nginx.conf"), "w") as file:
            file.write(NGINX_CONF % {"place": place, "site": text})
        process = subprocess.Popen(
            [os.environ.get("ZYM_NGINX", "nginx"), "-p", place, "-c", "nginx.conf"],
            stdin=subprocess.DEVNULL, start_new_session=True)
        if wait_for("nginx to listen",
                    lambda: all(map(listening, ports)) or process.poll() is not None) \
                and process.poll() is None:
            run.proxy = Nginx(place, process, "https" if tls else "http", ports)
            return run.proxy
    raise RunFailed("nginx did not start")


NGINX_CONF = """
daemon off;
master_process off;
pid %(place)s/nginx.pid;
error_log %(place)s/error.log;
events {}
http {
    log_format zymapp '$scheme $remote_addr "$request" $status';
    access_log %(place)s/access.log zymapp;
    client_body_temp_path %(place)s/temp/body;
    proxy_temp_path %(place)s/temp/proxy;
    fastcgi_temp_path %(place)s/temp/fastcgi;
    uwsgi_temp_path %(place)s/temp/uwsgi;
    scgi_temp_path %(place)s/temp/scgi;
%(site)s
}
"""


def visitor_answers(alias):
    """The answers the tmux runs type (blanks, code page 437 characters above
    127, a reason that wraps), with an alias of the visitor's own."""
    answers = dict(ANSWERS)
    answers["alias"] = alias
    return answers


def start_courier(visitor):
    visitor.wait_for_menu()
    visitor.type(Keys.ARROW_DOWN, Keys.ENTER)


def finish_courier(visitor, answers):
    """Fills in the courier form: the download is the file a local run
    writes. Returns its bytes."""
    name = visitor.fill_form(2, answers)
    visitor.wait_in_row(1, FORM_PROMPT)
    expected = expected_file(2, answers)
    downloaded = visitor.download(name)
    expect(downloaded == expected, "the download holds\n%r\nnot\n%r" % (downloaded, expected))
    visitor.type("k")
    visitor.wait_for_menu()
    return expected


# ------------------------------------------------------------ the runs

def run_page_loads(run):
    """The page comes up with no console errors, in its font, at the whole
    scale its window has room for, showing the menu that the session host's
    program draws."""
    server = run.server()
    for width, height, scale in ((700, 720, 1), (1340, 1100, 2)):
        visitor = run.visitor(server, width, height)
        visitor.wait_for_menu()
        expect(visitor.status() == "Connected.", "the status says %r" % visitor.status())
        driver = visitor.driver
        expect(driver.execute_script("return document.fonts.check('16px \"ZYMBRAL VGA\"')"),
               "the VGA font is not loaded")
        shown = int(driver.execute_script(
            "return document.getElementById('screen').dataset.scale"))
        expect(shown == scale, "a %d x %d window shows the screen at scale %d, not %d" % (
            width, height, shown, scale))
        box = driver.execute_script(
            "const r = document.querySelector('#screen .xterm-screen').getBoundingClientRect();"
            "return [r.width, r.height];")
        expect(box == [640 * scale, 400 * scale], "the screen is %r at scale %d, not %d x %d" % (
            box, scale, 640 * scale, 400 * scale))
        check_looks_like_terminal(driver, scale)
        # Everything the page loaded came from the server it connects to.
        loaded = driver.execute_script(
            "return performance.getEntriesByType('resource').map((entry) => entry.name)"
            ".concat([location.href])")
        elsewhere = [url for url in loaded if not url.startswith(server.url)]
        expect(len(loaded) >= 6 and not elsewhere, "loaded %r" % loaded)
        # Nothing is kept in the browser.
        kept = driver.execute_script(
            "return [document.cookie, localStorage.length, sessionStorage.length]")
        expect(kept == ["", 0, 0], "the page keeps %r" % kept)
        errors = console_errors(driver)
        expect(not errors, "console errors: %r" % errors)


def screen_picture(driver):
    shot = driver.find_element(By.CSS_SELECTOR, "#screen .xterm-screen").screenshot_as_png
    return Image.open(io.BytesIO(shot)).convert("RGB")


def check_looks_like_terminal(driver, scale):
    """The screen, once the menu's animations have come to rest, is pixel for
    pixel the PNG in docs/ that the picture tools draw of the menu (VGA font,
    VGA colours) at the screen's scale: every cell, every glyph where its
    cell is. The picture is compared whole, so a glyph drawn a pixel (or a
    part of one) off its cell shows."""
    docs = Image.open(os.path.join(SOURCE, "docs", "RunMainMenu.png")).convert("RGB")
    expected = docs.resize((640 * scale, 400 * scale), Image.NEAREST)

    def at_rest():
        before = screen_picture(driver)
        time.sleep(0.25)
        after = screen_picture(driver)
        return ImageChops.difference(before, after).getbbox() is None and after
    page = wait_for("the screen to come to rest", at_rest)
    expect(page.size == expected.size, "the screen's picture is %r" % (page.size,))
    difference = ImageChops.difference(page, expected)
    width, height = 8 * scale, 16 * scale
    differing = [(x + 1, y + 1) for y in range(25) for x in range(80) if difference.crop(
        (x * width, y * height, (x + 1) * width, (y + 1) * height)).getbbox()]
    expect(not differing, "%d cells (x, y) unlike docs/RunMainMenu.png at scale %d: %r" % (
        len(differing), scale, differing[:20]))


def run_keyboard(run):
    """The arrows, F1, Alt-A, Alt-X and the hidden screen's key typed on the
    keyboard reach the program; the artist and distro forms' files are
    offered, and after a click on a download link the keys still reach the
    program (Space, and Enter, which on the link would download again); the
    end of the session is told and a new one can be started and played."""
    server = run.server()
    visitor = run.visitor(server)
    visitor.wait_for_menu()
    visitor.type(Keys.F1)
    visitor.wait_in_row(18, "HiT ME!")
    visitor.type("k")
    visitor.wait_for_menu()
    visitor.alt("a")
    visitor.wait_in_row(23, "LiKE...MAiM A KEY")
    visitor.type("k")
    visitor.wait_for_menu()
    visitor.type("\u00a0")
    visitor.wait_in_row(25, "SEASoNS iN THE ABySS!")
    visitor.type("k")
    visitor.wait_for_menu()
    # Up from the first item wraps to the last, the artist form; then the
    # menu comes back on its first item, the distro form.
    empty = {member: "" for member in ANSWERS}
    for keys, kind, name, after in (((Keys.ARROW_UP, Keys.ENTER), 3, "ARTIST.APP", Keys.SPACE),
                                    ((Keys.ENTER,), 1, "DISTRO.APP", Keys.ENTER)):
        visitor.type(*keys)
        visitor.wait_text(80 - len(FORM_NAMES[kind]), 5 if kind == 3 else 4, FORM_NAMES[kind])
        visitor.fill_form(kind, empty)
        visitor.wait_in_row(1, FORM_PROMPT)
        downloaded = visitor.download(name)
        expect(downloaded == expected_file(kind, empty), "%s holds %r" % (name, downloaded))
        visitor.type(after)
        visitor.wait_for_menu()
    visitor.alt("x")
    visitor.wait_in_row(23, CLOSING_PROMPT)
    visitor.type("k")
    visitor.wait("the page to tell the session ended", lambda: visitor.status() == ENDED)
    again = visitor.driver.find_element(By.ID, "again")
    expect(again.is_displayed(), "no button to start again")
    again.click()
    visitor.wait_for_menu()
    expect(visitor.status() == "Connected.", "the status says %r" % visitor.status())
    visitor.type(Keys.F1)
    visitor.wait_in_row(18, "HiT ME!")
    errors = console_errors(visitor.driver)
    expect(not errors, "console errors: %r" % errors)


def run_touch_keys(run):
    """The whole program played by finger on the key buttons: every button
    reaches the program."""
    server = run.server()
    visitor = run.visitor(server, width=420, height=900)
    visitor.wait_for_menu()
    for key, row, text in (("F1", 18, "HiT ME!"), ("Alt-A", 23, "LiKE...MAiM A KEY"),
                           ("Hidden", 25, "SEASoNS iN THE ABySS!")):
        visitor.tap(key)
        visitor.wait_in_row(row, text)
        visitor.tap("Enter")
        visitor.wait_for_menu()
    # Down twice and Up once: the courier form.
    visitor.tap("Down")
    visitor.tap("Down")
    visitor.tap("Up")
    visitor.tap("Enter")
    visitor.wait_text(80 - len(FORM_NAMES[2]), 4, FORM_NAMES[2])
    # Left and Right are extended keys, which a field ignores: a sequence
    # that arrived in pieces would show as Esc (the line emptied) and text.
    visitor.wait("the first field", lambda: visitor.cursor() == (15, 6))
    visitor.type("abc")
    visitor.wait_text(15, 6, "abc")
    visitor.tap("Left")
    visitor.tap("Right")
    visitor.type("d")
    visitor.wait_text(15, 6, "abcd")
    visitor.wait("the cursor after the line", lambda: visitor.cursor() == (19, 6))
    # Esc empties the line.
    visitor.tap("Esc")
    visitor.wait("the line emptied", lambda: visitor.text(15, 6, 4) != "abcd"
                 and visitor.cursor() == (15, 6))
    _, fields = FORMS[2]
    for _, x, y, _ in fields:
        visitor.wait("field at (%d, %d)" % (x, y),
                     lambda: visitor.cursor() == (x, y))
        visitor.tap("Enter")
    visitor.wait_in_row(1, FORM_PROMPT)
    empty = expected_file(2, {member: "" for member in ANSWERS})
    downloaded = visitor.download("COURIER.APP")
    expect(downloaded == empty, "the download holds\n%r\nnot\n%r" % (downloaded, empty))
    visitor.tap("Enter")
    visitor.wait_for_menu()
    visitor.tap("Alt-X")
    visitor.wait_in_row(23, CLOSING_PROMPT)
    visitor.tap("Enter")
    visitor.wait("the page to tell the session ended", lambda: visitor.status() == ENDED)
    errors = console_errors(visitor.driver)
    expect(not errors, "console errors: %r" % errors)


# Phones and tablets as chromium emulates them, upright and turned.
DEVICES = (("phone", 390, 844, 3), ("phone turned", 844, 390, 3),
           ("tablet", 768, 1024, 2), ("tablet turned", 1024, 768, 2))


def run_mobile(run):
    """On a phone or a tablet the whole screen and every key button are inside
    the viewport, the page does not scroll sideways, and the screen's cells
    are whole pixels; turning the device fits the screen again."""
    server = run.server()
    for name, width, height, ratio in DEVICES:
        visitor = run.visitor(server, device={"width": width, "height": height,
                                              "pixelRatio": ratio, "touch": True})
        visitor.wait_for_menu()
        check_fits(visitor, name, width, height)
        if name == "phone":
            visitor.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": height, "height": width, "deviceScaleFactor": ratio, "mobile": True})
            check_fits(visitor, "phone turned while open", height, width)
        visitor.driver.quit()
        run.drivers.remove(visitor.driver)


LAYOUT = """
    const root = document.documentElement;
    const box = (element) => {
      const r = element.getBoundingClientRect();
      return [r.left, r.top, r.right, r.bottom];
    };
    return {
      viewport: [root.clientWidth, root.clientHeight],
      scrollWidth: root.scrollWidth,
      screen: box(document.querySelector("#screen .xterm-screen")),
      buttons: [...document.querySelectorAll("button")]
        .filter((button) => button.offsetParent)
        .map((button) => [button.textContent, ...box(button)]),
    };"""


def check_fits(visitor, name, width, height):
    """The page in a width x height layout viewport: no sideways scrolling,
    the screen (its cells whole pixels) and the ten key buttons inside."""
    def inside(box):
        left, top, right, bottom = box
        return 0 <= left and right <= width and 0 <= top and bottom <= height

    def faults(view):
        left, top, right, bottom = view["screen"]
        cell = (right - left) / 80
        return [fault for fault, bad in (
            ("a layout viewport of %r" % view["viewport"], view["viewport"] != [width, height]),
            ("the page %d wide" % view["scrollWidth"], view["scrollWidth"] > width),
            ("the screen at %r" % view["screen"], not inside(view["screen"])),
            ("cells %g x %g" % (cell, (bottom - top) / 25),
             cell != int(cell) or bottom - top != 50 * cell),
            ("%d key buttons" % len(view["buttons"]), len(view["buttons"]) != 10),
            ("buttons %r" % [b for b in view["buttons"] if not inside(b[1:])],
             not all(inside(b[1:]) for b in view["buttons"]))) if bad]

    # The page fits itself when its viewport changes: a moment after.
    view = [None]

    def fits():
        view[0] = visitor.driver.execute_script(LAYOUT)
        return not faults(view[0])
    wait_for("the page to fit the %s (%d x %d)" % (name, width, height), fits, 5,
             lambda: ": " + "; ".join(faults(view[0])))


def run_courier_download(run):
    """The courier form filled in end to end: the download is byte for byte
    the file a local run writes, and the spool holds the same."""
    server = run.server()
    visitor = run.visitor(server)
    start_courier(visitor)
    expected = finish_courier(visitor, visitor_answers(ANSWERS["alias"]))
    visitor.alt("x")
    visitor.wait_in_row(23, CLOSING_PROMPT)
    visitor.type("k")
    visitor.wait("the page to tell the session ended", lambda: visitor.status() == ENDED)
    delivered = wait_for("the delivery", run.delivered)
    expect([data for _, data in delivered] == [expected],
           "the spool holds %r" % delivered)
    run.check_left_nothing(server)


def run_two_visitors(run):
    """Two visitors at once, each in a browser of their own: separate
    sessions, each downloads their own file, the spool holds both."""
    server = run.server()
    first = run.visitor(server)
    second = run.visitor(server)
    # Both sessions are in their forms at once; the second finishes first.
    start_courier(first)
    start_courier(second)
    wait_for("a working directory for each session", lambda: len(os.listdir(run.work)) == 2,
             describe=lambda: ": %r" % os.listdir(run.work))
    expected = [finish_courier(second, visitor_answers("Second Visitor")),
                finish_courier(first, visitor_answers("First Visitor"))]
    delivered = wait_for("both deliveries", lambda: len(run.delivered()) == 2 and run.delivered())
    expect(sorted(data for _, data in delivered) == sorted(expected),
           "the spool holds %r" % delivered)
    expect(len({name for name, _ in delivered}) == 2, "the deliveries share a name")


def run_closed_mid_form(run):
    """A visitor who closes the tab halfway through a form leaves nothing:
    no process, no working directory, nothing delivered."""
    server = run.server()
    visitor = run.visitor(server)
    visitor.wait_for_menu()
    visitor.type(Keys.ARROW_DOWN, Keys.ENTER)
    visitor.wait_text(80 - len(FORM_NAMES[2]), 4, FORM_NAMES[2])
    visitor.wait("the first field", lambda: visitor.cursor() == (15, 6))
    visitor.type("Half Done", Keys.ENTER)
    visitor.wait("the second field", lambda: visitor.cursor() == (15, 7))
    expect(os.listdir(run.work), "no working directory while the session runs")
    # The tab is closed; the browser goes on with another.
    driver = visitor.driver
    page = driver.current_window_handle
    driver.switch_to.new_window("tab")
    other = driver.current_window_handle
    driver.switch_to.window(page)
    driver.close()
    driver.switch_to.window(other)
    run.check_left_nothing(server)
    expect(not run.delivered(), "delivered: %r" % run.delivered())


def run_behind_nginx(run):
    """Behind nginx with the sysop guide's lines, websocketd checking the origin
    by name: the page at /zymapp/ plays, the download is the delivered file."""
    server = run.server(origin="127.0.0.1")
    visitor = run.visitor(server, url=start_nginx(run, server).url)
    visitor.wait_for_menu()
    visitor.type(Keys.F1)
    visitor.wait_in_row(18, "HiT ME!")
    visitor.type("k")
    start_courier(visitor)
    expected = finish_courier(visitor, visitor_answers("Proxied Visitor"))
    delivered = wait_for("the delivery", run.delivered)
    expect([data for _, data in delivered] == [expected], "the spool holds %r" % delivered)
    errors = console_errors(visitor.driver)
    expect(not errors, "console errors: %r" % errors)


def run_idle(run):
    """A visitor who types nothing for the host's idle limit (3 seconds
    here) is told so on the screen, and the page says the session ended."""
    server = run.server()
    visitor = run.visitor(server)
    visitor.wait_for_menu()
    visitor.wait("the page to tell the session ended", lambda: visitor.status() == ENDED)
    rows = visitor.rows()
    expect(any("No key for 3 seconds" in row for row in rows),
           "no word of the idle limit:\n" + "\n".join(rows))
    run.check_left_nothing(server)


RUNS = {
    "page_loads": run_page_loads,
    "keyboard": run_keyboard,
    "touch_keys": run_touch_keys,
    "mobile": run_mobile,
    "courier_download": run_courier_download,
    "two_visitors": run_two_visitors,
    "closed_mid_form": run_closed_mid_form,
    "idle": run_idle,
    "behind_nginx": run_behind_nginx,
}

# Runs that need the host started with arguments of their own.
HOST_ARGUMENTS = {"idle": ["--idle", "3"]}


def screenshot(run, path):
    """The page at the menu, the screen at scale 1 as in docs/RunMainMenu.png."""
    server = run.server()
    visitor = run.visitor(server, width=700, height=720)
    visitor.wait_for_menu()
    time.sleep(3)  # the menu's animations come to rest
    visitor.driver.save_screenshot(path)


def main(program, runs, screenshot, host_arguments=None):
    """Runs the run named on the command line (or the screenshot) in a
    temporary directory of its own; `host_arguments` maps a run's name to the
    arguments it needs the host started with."""
    extra = []
    if len(sys.argv) == 5 and sys.argv[3] == "screenshot":
        action = lambda run: screenshot(run, os.path.abspath(sys.argv[4]))  # noqa: E731
    elif len(sys.argv) >= 4 and sys.argv[3] in runs:
        action = runs[sys.argv[3]]
        extra = sys.argv[4:] + (host_arguments or {}).get(sys.argv[3], [])
    else:
        sys.exit("usage: %s HOST STATIC {%s} [HOST-ARGUMENT...] | screenshot OUT.png"
                 % (program, ",".join(runs)))
    host, static, name = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    directory = tempfile.mkdtemp(prefix="zymapp-web-")
    run = Run(host, static, directory, extra)
    try:
        action(run)
    except RunFailed as failure:
        print("FAILED %s: %s" % (name, failure))
        for server in run.servers:
            print(server.log())
        if run.proxy:
            with open(os.path.join(run.proxy.place, "error.log"), errors="replace") as log:
                print("nginx's error log:\n" + log.read()[-3000:])
        sys.exit(1)
    finally:
        run.close()
        shutil.rmtree(directory, ignore_errors=True)
    print("passed " + name)


if __name__ == "__main__":
    main("zymapp_web.py", RUNS, screenshot, HOST_ARGUMENTS)
