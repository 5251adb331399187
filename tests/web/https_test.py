#!/usr/bin/python3
"""The page over HTTPS: nginx in the foreground with web/zymapp.nginx as a
site would use it (TLS on a free loopback port, a certificate the test makes
for 127.0.0.1, the per-source bound), websocketd behind it running the
session host, which believes the proxy's forwarded address only from the
proxy's own address.

  courier       Debian's chromium, trusting the test's certificate by its key
                alone, fills in the courier form over https:// and wss://
  per_source    a fifth WebSocket from one address is refused, another
                address is not held back, a closed one frees its place
  logged_peer   the session's log line names the visitor behind the proxy;
                forwarded headers from anyone else are not believed

Usage: https_test.py HOST STATIC RUN [HOST-ARGUMENT...]
       https_test.py HOST STATIC screenshot OUT.png writes the page over HTTPS.
"""

import base64
import hashlib
import os
import re
import ssl
import subprocess
import sys
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from webrun import RunFailed, console_errors, expect, upgrade, wait_for  # noqa: E402
from zymapp_web import (CLOSING_PROMPT, ENDED, finish_courier, main, start_courier,  # noqa: E402
                        start_nginx, visitor_answers)

LOG_LINE = re.compile(r"zymapp-telnet: session=\S+ mode=web peer=(\S+)(?: proxy=(\S+))? ")


class Certificate:
    """A throwaway self-signed certificate for 127.0.0.1 and localhost."""

    def __init__(self, directory):
        self.certificate = os.path.join(directory, "certificate.pem")
        self.key = os.path.join(directory, "key.pem")
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-keyout", self.key,
             "-out", self.certificate, "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"],
            check=True, capture_output=True)
        public = subprocess.run(["openssl", "x509", "-in", self.certificate, "-noout", "-pubkey"],
                                check=True, capture_output=True).stdout
        der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=public,
                             check=True, capture_output=True).stdout
        # What chromium's --ignore-certificate-errors-spki-list takes.
        self.spki = base64.b64encode(hashlib.sha256(der).digest()).decode()

    def context(self):
        """A client context that trusts this certificate and nothing else."""
        context = ssl.create_default_context(cafile=self.certificate)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        return context


def behind_tls(run, certificate):
    """websocketd, trusting the proxy's address, behind nginx with TLS."""
    server = run.server(origin="127.0.0.1", trusted_proxy="127.0.0.1")
    return server, start_nginx(run, server, tls=(certificate.certificate, certificate.key))


def logged_peers(server):
    """(peer, proxy) of each session's log line so far, in order."""
    with open(server.log_path, errors="replace") as log:
        return [match.groups("") for match in map(LOG_LINE.search, log) if match]


def run_courier(run):
    """The page over https:// connects its socket over wss:// to its own
    folder, the courier form's download and the spool's copy are byte for
    byte a local run's file, and the site sends HSTS and sends plain-HTTP
    visitors to HTTPS."""
    certificate = Certificate(run.directory)
    server, proxy = behind_tls(run, certificate)
    visitor = run.visitor(server, url=proxy.url,
                          arguments=["--ignore-certificate-errors-spki-list=" + certificate.spki])
    start_courier(visitor)
    page = visitor.driver.execute_script("return [location.protocol, window.isSecureContext]")
    expect(page == ["https:", True], "the page is %r" % page)
    expected = finish_courier(visitor, visitor_answers("Secure Visitor"))
    delivered = wait_for("the delivery", run.delivered)
    expect([data for _, data in delivered] == [expected], "the spool holds %r" % delivered)
    visitor.alt("x")
    visitor.wait_in_row(23, CLOSING_PROMPT)
    visitor.type("k")
    visitor.wait("the page to tell the session ended", lambda: visitor.status() == ENDED)
    # nginx's port speaks only TLS, so the upgrade it passed on was wss://;
    # nginx logs it once the WebSocket has closed.
    upgrades = wait_for("nginx to log the WebSocket", lambda: [
        line for line in proxy.access_log() if line.endswith(" 101")])
    expect(upgrades == ['https 127.0.0.1 "GET /zymapp/ HTTP/1.1" 101'],
           "the upgrades nginx passed: %r" % upgrades)
    errors = console_errors(visitor.driver)
    expect(not errors, "console errors: %r" % errors)

    with urllib.request.urlopen(proxy.url, timeout=5, context=certificate.context()) as response:
        hsts = response.headers.get("Strict-Transport-Security", "")
    expect(re.fullmatch(r"max-age=\d{8,}", hsts), "Strict-Transport-Security: %r" % hsts)
    plain = urllib.request.build_opener(NoRedirect)
    try:
        plain.open("http://127.0.0.1:%d/zymapp/" % proxy.ports[1], timeout=5)
        raise RunFailed("the plain-HTTP port serves the page")
    except urllib.error.HTTPError as answer:
        expect(answer.code == 301 and answer.headers["Location"] == "https://127.0.0.1/zymapp/",
               "the plain-HTTP port answers %d, Location %r" % (answer.code,
                                                                answer.headers["Location"]))


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *arguments):
        return None


def run_per_source(run):
    """Four sessions at once from one address through nginx; the fifth is
    refused (503), while the page itself still loads and another address
    still gets a session, and once one of the four has closed the first
    address gets one again."""
    certificate = Certificate(run.directory)
    server, proxy = behind_tls(run, certificate)
    port, tls, origin = proxy.ports[0], certificate.context(), "https://127.0.0.1"
    held = []
    for count in range(1, 6):
        line, connection = upgrade(port, origin, tls, path="/zymapp/")
        held.append(connection)
        expect(line.split()[1:2] == (["101"] if count <= 4 else ["503"]),
               "WebSocket %d from 127.0.0.1: %r" % (count, line))
    # The page's files do not count against the bound.
    with urllib.request.urlopen(proxy.url, timeout=5, context=tls) as response:
        expect(response.status == 200, "the page while four sessions run: %d" % response.status)
    line, connection = upgrade(port, origin, tls, source="127.0.0.2", path="/zymapp/")
    held.append(connection)
    expect(line.split()[1:2] == ["101"], "a WebSocket from 127.0.0.2: %r" % line)
    held.pop(0).close()

    def again():
        line, connection = upgrade(port, origin, tls, path="/zymapp/")
        held.append(connection)
        return line.split()[1:2] == ["101"]
    wait_for("a place for 127.0.0.1 once one of its sessions closed", again)
    for connection in held:
        connection.close()
    run.check_left_nothing(server)


def run_logged_peer(run):
    """Each session's log line names its visitor: through the trusted proxy
    the address nginx saw (never what the visitor wrote in X-Forwarded-For
    itself); straight at websocketd the direct peer, whatever its headers."""
    certificate = Certificate(run.directory)
    server, proxy = behind_tls(run, certificate)
    forged = [("X-Forwarded-For", "198.51.100.7"), ("X-Real-IP", "198.51.100.8")]
    cases = [
        # (source, through nginx, headers, logged peer, logged proxy)
        ("127.0.0.2", True, [], "127.0.0.2", "127.0.0.1"),
        ("127.0.0.4", True, forged, "127.0.0.4", "127.0.0.1"),
        ("127.0.0.3", False, forged, "127.0.0.3:%d", ""),
    ]
    for source, proxied, headers, peer, via in cases:
        port = proxy.ports[0] if proxied else server.port
        tls = certificate.context() if proxied else None
        line, connection = upgrade(port, "https://127.0.0.1", tls, source, "/zymapp/", headers)
        expect(line.split()[1:2] == ["101"], "from %s: %r" % (source, line))
        if "%d" in peer:
            peer %= connection.getsockname()[1]
        before = len(logged_peers(server))
        connection.close()
        logged = wait_for("the session's log line", lambda: logged_peers(server)[before:],
                          describe=server.log)
        expect(len(logged) == 1 and logged[0][0] == peer and
               logged[0][1].rpartition(":")[0] == via,
               "from %s%s: logged %r, not peer=%s proxy=%s" % (
                   source, " through nginx" if proxied else "", logged, peer, via or "-"))
    run.check_left_nothing(server)


RUNS = {"courier": run_courier, "per_source": run_per_source, "logged_peer": run_logged_peer}


def screenshot(run, path):
    """The page over HTTPS at the menu."""
    certificate = Certificate(run.directory)
    server, proxy = behind_tls(run, certificate)
    visitor = run.visitor(server, width=700, height=720, url=proxy.url,
                          arguments=["--ignore-certificate-errors-spki-list=" + certificate.spki])
    visitor.wait_for_menu()
    time.sleep(3)  # the menu's animations come to rest
    visitor.driver.save_screenshot(path)


if __name__ == "__main__":
    main("https_test.py", RUNS, screenshot)
