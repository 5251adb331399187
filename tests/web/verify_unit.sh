#!/bin/sh
# The web page's systemd unit as an install leaves it: installed into a
# temporary prefix, systemd-analyze verify must find nothing to say about it,
# and every path it names must be there.
#   verify_unit.sh BUILD_DIRECTORY [CMAKE]
set -eu
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"${2:-cmake}" --install "$1" --prefix "$prefix" >/dev/null
unit=$prefix/lib/systemd/system/zymapp-web.service
for path in $(grep -o "$prefix/[^ ]*" "$unit"); do
  [ -e "$path" ] || { echo "the unit names $path, which the install did not make"; exit 1; }
done
said=$(systemd-analyze verify --man=no "$unit" 2>&1) || {
  echo "$said"
  exit 1
}
[ -z "$said" ] || { echo "$said"; exit 1; }
