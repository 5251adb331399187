#!/bin/sh
# The web page's systemd unit as systemd reads it: systemd-analyze verify,
# with its paths at the built files, must find nothing to say.
#   verify_unit.sh SOURCE_DIR STATIC ZYMAPP_TELNET
set -eu
units=$(mktemp -d)
trap 'rm -rf "$units"' EXIT
sed -e "s|@ZYM_WEB_LAUNCH@|$1/web/zymapp-websocketd|" -e "s|@ZYM_WEB_INSTALLED@|$2|" \
  -e "s|@ZYM_TELNET_BINARY@|$3|" "$1/web/zymapp-web.service.in" > "$units/zymapp-web.service"
cd "$units"
said=$(systemd-analyze verify --man=no zymapp-web.service 2>&1) || {
  echo "$said"
  exit 1
}
[ -z "$said" ] || { echo "$said"; exit 1; }
