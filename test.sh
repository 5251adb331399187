#!/usr/bin/env bash
# Builds zymapp and runs the whole test suite. Installs the Debian packages
# the build and the tests need when they are missing.
#   ./test.sh             the suite
#   ./test.sh sanitize    the suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#   ./test.sh release     the suite built as a user's Release build
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
need_packages cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev libncurses-dev tmux time mandoc man-db dpkg-dev file lintian \
  telnet systemd python3-pyte websocketd
# SSH callers: Debian's sshd and its clients.
need_packages openssh-server openssh-client
# The web page behind a real nginx with TLS (tools/packages.sh keeps the
# package from starting a system-wide server as it is installed).
need_packages nginx openssl
# zymapp-spool's runs with a real mail system: OpenSMTPD as the server (kept
# from starting system-wide as it is installed, as nginx is), msmtp as the
# sendmail program.
need_packages opensmtpd msmtp
# The real-xterm check: xterm under Xvfb, keys by xdotool, screenshots by ImageMagick.
need_packages xvfb xterm xdotool x11-utils x11-xserver-utils imagemagick fonts-dejavu-core
# The web page: chromium driven by selenium, the VGA font's tools; npm comes
# with Node.js where that is installed from elsewhere.
need_packages chromium chromium-driver python3-selenium python3-pil python3-fonttools \
  console-setup-linux
command -v npm >/dev/null || need_packages npm

build=build/release
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
case "${1:-}" in
  sanitize)
    build=build/sanitize
    options=(-DCMAKE_BUILD_TYPE=Debug -DZYM_SANITIZE=ON)
    ;;
  release)
    build=build/release-O3
    options=(-DCMAKE_BUILD_TYPE=Release)
    ;;
esac
options+=(-DZYM_WERROR=ON)
jobs=$(nproc)
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs"
