#!/bin/sh
# Installs a build directory with `cmake --install` into a temporary prefix,
# and builds the Debian package from it and unpacks that into a temporary
# root. Checks what a user gets from the install: the program and its page
# where man finds it; and from the package: control fields that Debian
# accepts, a dependency for every shared library the programs load, a linted
# manual page for every program, the copyright and changelogs, and the
# unpacked program answering "/?" with the package's version. Lintian has
# the last word.
#   tests/package.sh BUILD_DIRECTORY [CMAKE CPACK]
set -eu
build=$1
cmake=${2:-cmake}
cpack=${3:-cpack}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "$*" >&2
  status=1
}

# The plain install.
"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
"$work/prefix/bin/zymapp" '/?' >/dev/null || fail "the installed zymapp does not run"
[ "$(man -M "$work/prefix/share/man" -w zymapp)" = "$work/prefix/share/man/man6/zymapp.6" ] ||
  fail "man does not find zymapp(6) under the prefix"
# The network host, and its service unit naming it where it was installed.
"$work/prefix/sbin/zymapp-telnet" --help >/dev/null || fail "the installed zymapp-telnet does not run"
grep -qx "ExecStart=$work/prefix/sbin/zymapp-telnet" "$work/prefix/lib/systemd/system/zymapp-telnet@.service" ||
  fail "the installed zymapp-telnet@.service does not start $work/prefix/sbin/zymapp-telnet"
# The SSH account's session, and the Match block forcing it, where the install put them.
grep -qx "exec $work/prefix/sbin/zymapp-telnet --ssh --spool /var/lib/zymapp-ssh/spool" \
  "$work/prefix/libexec/zymapp/zymapp-ssh-session" &&
  grep -qx "	ForceCommand $work/prefix/libexec/zymapp/zymapp-ssh-session" \
    "$work/prefix/share/zymapp/ssh/zymapp.conf" ||
  fail "the installed SSH session script or Match block names other places"
# zymapp-spool, its mail service naming it, its configuration under the prefix.
"$work/prefix/sbin/zymapp-spool" --spool "$work/no-spool" mail --to pr@group.example >/dev/null ||
  fail "the installed zymapp-spool does not run"
grep -qx "ExecStart=$work/prefix/sbin/zymapp-spool mail" \
  "$work/prefix/lib/systemd/system/zymapp-spool-mail.service" ||
  fail "the installed zymapp-spool-mail.service does not start $work/prefix/sbin/zymapp-spool"
[ -f "$work/prefix/etc/zymapp/spool.conf" ] || fail "no spool.conf in $work/prefix/etc/zymapp"

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/out/*.deb)
root=$work/root
dpkg-deb -x "$deb" "$root"
field() { dpkg-deb -f "$deb" "$1"; }

version=$(field Version)
dpkg --validate-version "$version" || fail "Version $version is not a Debian version"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Description | wc -l)" -gt 3 ] || fail "no long description"

# Every library a program loads comes from a package it depends on.
depends=$(field Depends)
for program in "$root"/usr/games/* "$root"/usr/bin/* "$root"/usr/sbin/*; do
  [ -f "$program" ] || continue
  for library in $(ldd "$program" | sed -n 's/.*=> \(\/[^ ]*\).*/\1/p'); do
    owner=$(dpkg -S "$library" 2>/dev/null || dpkg -S "$(realpath "$library")" 2>/dev/null) ||
      { fail "$library: no package owns it"; continue; }
    package=${owner%%:*}
    echo "$depends" | tr ',' '\n' | grep -q "^ *$package\( \|$\)" ||
      fail "$(basename "$program") loads $library of $package, which Depends ($depends) lacks"
  done
  # Its manual page, compressed, clean for mandoc and for man's own formatter.
  name=$(basename "$program")
  set -- "$(man -M "$root/usr/share/man" -w "$name")"
  case $1 in *.gz) ;; *) fail "$name has no compressed manual page: $1"; continue ;; esac
  mandoc -T lint -W warning "$1" || fail "$1: mandoc warnings"
  warnings=$(MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null) || fail "man cannot format $1"
  [ -z "$warnings" ] || fail "$1: $warnings"
done

doc=$root/usr/share/doc/zymapp
grep -q "^Copyright: .*[0-9]\{4\} " "$doc/copyright" || fail "copyright names no holder"
grep -qF "Permission is hereby granted" "$doc/copyright" || fail "copyright lacks the licence"
zcat "$doc/changelog.gz" | grep -q . || fail "no changelog"
zcat "$doc/changelog.Debian.gz" >"$work/changelog.Debian"
[ "$(dpkg-parsechangelog -l "$work/changelog.Debian" -S Version)" = "$version" ] ||
  fail "changelog.Debian is not about $version"

# The unpacked program says the package's version: upstream U, revision R
# as "v U - REViSiON R".
upstream=${version%-*}
revision=${version##*-}
output=$("$root/usr/games/zymapp" '/?') || fail "zymapp /? failed"
echo "$output" | grep -qx "ZYMBRAL Application Generator v $upstream - REViSiON $revision" ||
  fail "zymapp /? printed: $output"

[ -x "$root/usr/sbin/zymapp-telnet" ] && [ -f "$root/lib/systemd/system/zymapp-telnet.socket" ] &&
  grep -qx "ExecStart=/usr/sbin/zymapp-telnet" "$root/lib/systemd/system/zymapp-telnet@.service" ||
  fail "the package lacks zymapp-telnet and its units in /usr/sbin and /lib/systemd/system"
[ -x "$root/usr/sbin/zymapp-spool" ] && [ -f "$root/lib/systemd/system/zymapp-spool-mail.path" ] &&
  [ -f "$root/lib/systemd/system/zymapp-spool-mail.timer" ] &&
  grep -qx "ExecStart=/usr/sbin/zymapp-spool mail" "$root/lib/systemd/system/zymapp-spool-mail.service" &&
  [ -f "$root/etc/zymapp/spool.conf" ] && dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles |
  grep -qx /etc/zymapp/spool.conf ||
  fail "the package lacks zymapp-spool, its units, or its configuration as a conffile"

lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$work/lintian.log")"
exit $status
