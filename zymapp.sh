#!/usr/bin/env bash
# Builds zymapp (installing the compiler and CMake when missing) and runs it
# in this terminal; arguments are passed on ("/?" prints the version).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/tools/packages.sh"
need_packages cmake g++ make
cmake -S "$here" -B "$here/build/program" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZYM_TESTS=OFF >/dev/null
cmake --build "$here/build/program" -j "$(nproc)"
exec "$here/build/program/zymapp" "$@"
