#!/bin/sh
# The shipped systemd units as systemd reads them: systemd-analyze verify,
# with ExecStart= at the built host and zymapp-spool, must find nothing to say.
#   verify_units.sh SOURCE_DIR ZYMAPP_TELNET ZYMAPP_SPOOL
set -eu
units=$(mktemp -d)
trap 'rm -rf "$units"' EXIT
sed "s|@ZYM_TELNET_BINARY@|$2|" "$1/host/systemd/zymapp-telnet@.service.in" > "$units/zymapp-telnet@.service"
sed "s|@ZYM_SPOOL_BINARY@|$3|" "$1/host/systemd/zymapp-spool-mail.service.in" > "$units/zymapp-spool-mail.service"
cp "$1/host/systemd/zymapp-telnet.socket" "$1/host/systemd/zymapp-spool-mail.path" \
   "$1/host/systemd/zymapp-spool-mail.timer" "$units/"
cd "$units"
said=$(systemd-analyze verify --man=no zymapp-telnet.socket zymapp-telnet@.service \
       zymapp-spool-mail.service zymapp-spool-mail.path zymapp-spool-mail.timer 2>&1) || {
  echo "$said"
  exit 1
}
[ -z "$said" ] || { echo "$said"; exit 1; }
