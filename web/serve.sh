#!/usr/bin/env bash
# Builds zymapp, its session host and the web page, and serves the page on
# http://127.0.0.1:PORT/ for trying it (PORT 8080, or the first argument):
# each visitor gets a session of their own; finished applications land in
# build/web/spool/new/. Ctrl-C stops it.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
port="${1:-8080}"
. "$here/tools/packages.sh"
need_packages cmake g++ make websocketd python3-fonttools console-setup-linux
command -v npm >/dev/null || need_packages npm
build="$here/build/web"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZYM_TESTS=OFF -DZYM_WEB=ON \
  >/dev/null
cmake --build "$build" -j "$(nproc)" --target zymapp zymapp-telnet zym_web
mkdir -p "$build/work"
echo "zymapp on http://127.0.0.1:$port/ (Ctrl-C stops it)" >&2
exec "$here/web/zymapp-websocketd" --port "$port" --static "$build/web/static" -- \
  "$build/zymapp-telnet" --web --spool "$build/spool" --work-dir "$build/work"
