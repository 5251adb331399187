#!/usr/bin/python3
"""websocketd as the page's launch script starts it (web/zymapp-websocketd),
with small programs standing in for the session host, checked with a real
browser and with plain HTTP:

  bytes      every byte value, both ways, unchanged through --binary
  origin     an upgrade from a page of another origin is refused
  maxforks   sessions beyond the bound are refused, and the page says so
  headers    the page's files come with the headers that hold the browser
             to loading nothing from elsewhere

Usage: websocketd_test.py STATIC RUN (STATIC: the page's built files).
"""

import os
import shutil
import sys
import tempfile
import urllib.request

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webrun import (RunFailed, Server, console_errors, expect, start_browser, upgrade,  # noqa: E402
                    wait_for)

# Sends every byte value, then the same reversed, then 64 KiB of varied
# bytes, as binary messages; resolves with what came back, in hex.
ECHO_SCRIPT = """
const done = arguments[arguments.length - 1];
const messages = [new Uint8Array(256), new Uint8Array(256), new Uint8Array(65536)];
for (let i = 0; i < 256; i++) { messages[0][i] = i; messages[1][i] = 255 - i; }
let x = 12345;
for (let i = 0; i < 65536; i++) { x = (x * 1103515245 + 12345) >>> 0; messages[2][i] = x >>> 24; }
const total = messages.reduce((n, m) => n + m.length, 0);
const sent = [], got = [];
for (const m of messages) sent.push(...m);
const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
const socket = new WebSocket(arguments[0]);
socket.binaryType = "arraybuffer";
socket.onopen = () => { for (const m of messages) socket.send(m); };
socket.onmessage = (event) => {
  if (typeof event.data === "string") { done({error: "a text message"}); return; }
  got.push(...new Uint8Array(event.data));
  if (got.length >= total) { socket.close(); done({sent: hex(sent), got: hex(got)}); }
};
socket.onclose = () => done({sent: hex(sent), got: hex(got), closed: true});
"""


def run_bytes(directory, static):
    received = os.path.join(directory, "received")
    # tee keeps what the browser sent and sends it back: each way checked on its own.
    server = Server(directory, static, ["tee", received])
    driver = start_browser(directory)
    try:
        driver.get(server.url + "xterm/LICENSE")
        result = driver.execute_async_script(ECHO_SCRIPT, "ws://127.0.0.1:%d/" % server.port)
        expect("error" not in result, result.get("error", ""))
        sent = bytes.fromhex(result["sent"])
        expect(len(sent) == 256 + 256 + 65536, "sent %d bytes" % len(sent))
        with open(received, "rb") as file:
            arrived = file.read()
        expect(arrived == sent, "the program got %d bytes, %d of them as sent" % (
            len(arrived), sum(a == b for a, b in zip(arrived, sent))))
        got = bytes.fromhex(result["got"])
        expect(got == sent, "the browser got %d bytes back, %d of them as sent" % (
            len(got), sum(a == b for a, b in zip(got, sent))))
    finally:
        driver.quit()
        server.close()


def run_origin(directory, static):
    server = Server(directory, static, ["cat"])
    try:
        own = "http://127.0.0.1:%d" % server.port
        cases = [
            (own, "101"),
            ("http://evil.example", "403"),
            ("http://127.0.0.1:%d" % (server.port + 1 if server.port < 65535 else 1), "403"),
            ("null", "403"),  # a sandboxed frame or a file
            (None, "403"),
        ]
        for origin, status in cases:
            line, connection = upgrade(server.port, origin)
            connection.close()
            expect(line.split()[1:2] == [status], "Origin %r: %r, not %s" % (origin, line, status))
    finally:
        server.close()


def run_maxforks(directory, static):
    server = Server(directory, static, ["cat"], maxforks=1)
    driver = start_browser(directory)
    try:
        own = "http://127.0.0.1:%d" % server.port
        line, first = upgrade(server.port, own)
        expect(" 101 " in line, "the first session: %r" % line)
        line, second = upgrade(server.port, own)
        second.close()
        expect(" 101 " not in line, "a second session beyond the bound: %r" % line)
        # The page, refused, says so and offers to try again.
        driver.get(server.url)
        status = driver.find_element(By.ID, "status")
        wait_for("the page to say it is refused",
                 lambda: status.text == "No session could be started (the server may be busy).",
                 describe=lambda: ": it says %r" % status.text)
        expect(driver.find_element(By.ID, "again").is_displayed(), "no button to try again")
        # Once the first session has ended, trying again starts one.
        first.close()
        wait_for("a free place", lambda: upgrade_status(server.port, own) == "101")
        driver.find_element(By.ID, "again").click()
        wait_for("the page to connect", lambda: status.text == "Connected.",
                 describe=lambda: ": it says %r" % status.text)
        errors = [e for e in console_errors(driver) if "WebSocket" not in e["message"]]
        expect(not errors, "console errors besides the refused connection: %r" % errors)
    finally:
        driver.quit()
        server.close()


def upgrade_status(port, origin):
    line, connection = upgrade(port, origin)
    connection.close()
    return line.split()[1] if len(line.split()) > 1 else line


def run_headers(directory, static):
    server = Server(directory, static, ["cat"])
    try:
        for path in ("", "zymapp.mjs", "vga.ttf", "xterm/xterm.mjs"):
            with urllib.request.urlopen(server.url + path, timeout=5) as response:
                headers = response.headers
                policy = headers.get("Content-Security-Policy", "")
                for rule in ("default-src 'none'", "script-src 'self'", "connect-src 'self'",
                             "frame-ancestors 'none'"):
                    expect(rule in policy, "%s: %r lacks %s" % (path or "/", policy, rule))
                expect(headers.get("X-Content-Type-Options") == "nosniff", "%s: no nosniff" % path)
                expect(headers.get("Referrer-Policy") == "no-referrer", "%s: a referrer" % path)
                if path.endswith(".mjs"):
                    expect(headers.get_content_type() == "text/javascript",
                           "%s is served as %s" % (path, headers.get_content_type()))
    finally:
        server.close()


RUNS = {"bytes": run_bytes, "origin": run_origin, "maxforks": run_maxforks, "headers": run_headers}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in RUNS:
        sys.exit("usage: websocketd_test.py STATIC {%s}" % ",".join(RUNS))
    static, name = os.path.abspath(sys.argv[1]), sys.argv[2]
    directory = tempfile.mkdtemp(prefix="zymapp-websocketd-")
    try:
        RUNS[name](directory, static)
    except RunFailed as failure:
        print("FAILED %s: %s" % (name, failure))
        sys.exit(1)
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    print("passed " + name)


if __name__ == "__main__":
    main()
