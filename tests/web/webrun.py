"""What the web page's tests share: websocketd started through the page's
launch script on a free loopback port, and Debian's chromium, headless,
driven through chromedriver by python3-selenium (Debian's /usr/bin/python3)."""

import base64
import os
import signal
import socket
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from zymapp_e2e import RunFailed, expect, free_port, wait_for  # noqa: E402, F401

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LAUNCH = os.path.join(SOURCE, "web", "zymapp-websocketd")
CHROMIUM = os.environ.get("ZYM_CHROMIUM", "/usr/bin/chromium")
CHROMEDRIVER = os.environ.get("ZYM_CHROMEDRIVER", "/usr/bin/chromedriver")
WAIT_SECONDS = 15  # for any one thing to happen


def listening(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        return True
    except OSError:
        return False


class Server:
    """websocketd on 127.0.0.1 through web/zymapp-websocketd, running
    `command` for each connection, its log in `directory`/websocketd.log."""

    def __init__(self, directory, static, command, maxforks=None, origin=None, trusted_proxy=None,
                 environment=None):
        self.log_path = os.path.join(directory, "websocketd.log")
        options = ["--static", static]
        if maxforks is not None:
            options += ["--maxforks", str(maxforks)]
        if origin is not None:
            options += ["--origin", origin]
        if trusted_proxy is not None:
            options += ["--trusted-proxy", trusted_proxy]
        # A port free a moment ago may be taken by the time websocketd binds it.
        for _ in range(5):
            self.port = free_port()
            with open(self.log_path, "ab") as log:
                self.process = subprocess.Popen(
                    [LAUNCH, "--port", str(self.port), *options, "--", *command],
                    stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True,
                    env=environment)
            started = wait_for("websocketd to listen",
                               lambda: self.listening() or self.process.poll() is not None,
                               describe=self.log)
            if started and self.process.poll() is None:
                self.url = "http://127.0.0.1:%d/" % self.port
                return
        raise RunFailed("websocketd did not start" + self.log())

    def listening(self):
        return listening(self.port)

    def log(self):
        with open(self.log_path, errors="replace") as log:
            return "; websocketd's log:\n" + log.read()[-3000:]

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def upgrade(port, origin, tls=None, source="127.0.0.1", path="/", headers=()):
    """The status line a WebSocket upgrade from `origin` is answered with on
    127.0.0.1:`port`, and the socket (still open when it was taken). The
    connection comes from the address `source`, through TLS when `tls` (an
    ssl.SSLContext) is given, with more `headers` as (name, value)."""
    connection = socket.create_connection(("127.0.0.1", port), timeout=5,
                                          source_address=(source, 0))
    if tls:
        connection = tls.wrap_socket(connection, server_hostname="127.0.0.1")
    request = ("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\n"
               "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: %s\r\n"
               % (path, port, base64.b64encode(os.urandom(16)).decode()))
    if origin:
        request += "Origin: %s\r\n" % origin
    for name, value in headers:
        request += "%s: %s\r\n" % (name, value)
    connection.sendall((request + "\r\n").encode())
    answer = b""
    while b"\r\n\r\n" not in answer:
        chunk = connection.recv(4096)
        if not chunk:
            break
        answer += chunk
    return answer.split(b"\r\n")[0].decode(), connection


def start_browser(downloads, width=1340, height=1100, device=None, arguments=()):
    """chromium in a throwaway profile, saving downloads in `downloads`; with
    `device` (chromedriver's deviceMetrics: width, height, pixelRatio, touch)
    as a phone or tablet; `arguments` are more of its flags."""
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--window-size=%d,%d" % (width, height),
                     "--user-data-dir=" + tempfile.mkdtemp(prefix="profile-", dir=downloads),
                     *arguments):
        options.add_argument(argument)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium will not start as root without it
    if device:
        options.add_experimental_option("mobileEmulation", {"deviceMetrics": device})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    driver.set_script_timeout(WAIT_SECONDS)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": downloads})
    return driver


def console_errors(driver):
    return [entry for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
