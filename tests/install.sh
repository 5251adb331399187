#!/bin/sh
# Installs a build directory with `cmake --install` into a temporary prefix
# and checks what a user gets: the program and its page where man finds
# them, the host and zymapp-spool, their service units naming them where
# they were installed, and zymapp-spool's configuration.
#   tests/install.sh BUILD_DIRECTORY [CMAKE]
set -eu
build=$1
cmake=${2:-cmake}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "$*" >&2
  status=1
}

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
"$work/prefix/bin/zymapp" '/?' >/dev/null || fail "the installed zymapp does not run"
[ "$(man -M "$work/prefix/share/man" -w zymapp)" = "$work/prefix/share/man/man6/zymapp.6" ] ||
  fail "man does not find zymapp(6) under the prefix"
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
exit $status
