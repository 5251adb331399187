#!/usr/bin/env bash
# Builds zymapp and runs the whole test suite. Installs the Debian packages
# the build and the tests need when they are missing.
#   ./test.sh             the suite
#   ./test.sh sanitize    the suite built with AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
need_packages cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev libncurses-dev tmux \
  mandoc man-db dpkg-dev file lintian \
  xvfb xterm xdotool x11-utils x11-xserver-utils imagemagick fonts-dejavu-core

build=build/release
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = sanitize ]; then
  build=build/sanitize
  options=(-DCMAKE_BUILD_TYPE=Debug -DZYM_SANITIZE=ON)
fi
jobs=$(nproc)
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs"
