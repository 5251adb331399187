#!/bin/sh
# The shipped systemd units as systemd reads them: systemd-analyze verify,
# with ExecStart= at the built host, must find nothing to say.
#   verify_units.sh SOURCE_DIR ZYMAPP_TELNET
set -eu
units=$(mktemp -d)
trap 'rm -rf "$units"' EXIT
sed "s|@ZYM_TELNET_BINARY@|$2|" "$1/host/systemd/zymapp-telnet@.service.in" > "$units/zymapp-telnet@.service"
cp "$1/host/systemd/zymapp-telnet.socket" "$units/"
cd "$units"
said=$(systemd-analyze verify --man=no zymapp-telnet.socket zymapp-telnet@.service 2>&1) || {
  echo "$said"
  exit 1
}
[ -z "$said" ] || { echo "$said"; exit 1; }
