#!/bin/sh
# Builds the Debian packages as a packager does, from a copy of the source
# tree: the source package from an orig tarball (the tree without debian/)
# and the binary packages with dpkg-buildpackage. Checks what each package
# holds, its dependencies and debug symbols, and lints them all. Then, as
# root, installs the three into this machine with apt-get, runs what they
# installed (the program, its manual page, the host serving a telnet caller,
# the web page's launch script), plays a sysop who enabled the telnet socket,
# removes and purges them, and checks that only the spool is left.
# Not root: the install part is skipped (exit 77).
#   tests/debian_packages.sh SOURCE_DIR JOBS
set -eu
source=$(realpath "$1")
jobs=$2
work=$(mktemp -d)
chmod 755 "$work" # apt reads the packages as its own user
installed=
made_spool=
made_account=
cleanup() {
  if [ -n "$installed" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 purge -y -qq zymapp zymapp-telnet zymapp-web >/dev/null 2>&1 || true
  fi
  if [ -n "$made_spool" ]; then
    rm -rf /var/lib/zymapp-telnet /var/lib/private/zymapp-telnet
    [ "$made_spool" != private ] || rmdir /var/lib/private
  fi
  if [ -n "$made_account" ]; then
    userdel zymapp 2>/dev/null || true
    rm -rf /var/lib/zymapp-ssh
  fi
  rm -rf "$work"
}
trap cleanup EXIT
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}
# run LOG COMMAND...: runs COMMAND with its output in LOG, shown if it fails.
run() {
  log=$1
  shift
  "$@" >"$log" 2>&1 || {
    tail -n 40 "$log" >&2
    echo "FAIL: $*" >&2
    exit 1
  }
}

version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
upstream=${version%-*}
dpkg --validate-version "$version" || fail "$version is not a Debian version"
[ "$upstream" != "$version" ] || fail "$version has no Debian revision: the source package is not native"

# The tree as git has it (committed, changed and new files), without builds.
tree=$work/zymapp-$upstream
mkdir "$tree"
git -c safe.directory="$source" -C "$source" ls-files -co --exclude-standard | (
  cd "$source"
  while IFS= read -r file; do
    [ -e "$file" ] && printf '%s\0' "$file"
  done
) | (cd "$source" && xargs -0 cp -P --parents -t "$tree")

tar -C "$work" --exclude="zymapp-$upstream/debian" --sort=name --owner=0 --group=0 \
  --numeric-owner --mtime=@0 -cJf "$work/zymapp_$upstream.orig.tar.xz" "zymapp-$upstream"
cd "$tree"
run "$work/source.log" dpkg-buildpackage -us -uc -S
run "$work/binary.log" env DEB_BUILD_OPTIONS="parallel=$jobs nocheck" dpkg-buildpackage -us -uc -b
cd "$work"
arch=$(dpkg --print-architecture)

# What each package holds: the files a user looks for, and no file in two.
while read -r package file; do
  deb=${package}_${version}_$([ "$package" = zymapp-web ] && echo all || echo "$arch").deb
  dpkg-deb -c "$deb" | awk '{print $6}' | grep -qx "\./$file" || fail "$package lacks /$file"
done <<EOF
zymapp usr/games/zymapp
zymapp usr/share/man/man6/zymapp.6.gz
zymapp usr/share/doc/zymapp/copyright
zymapp usr/share/doc/zymapp/changelog.gz
zymapp usr/share/doc/zymapp/changelog.Debian.gz
zymapp-telnet usr/sbin/zymapp-telnet
zymapp-telnet usr/share/man/man8/zymapp-telnet.8.gz
zymapp-telnet lib/systemd/system/zymapp-telnet.socket
zymapp-telnet lib/systemd/system/zymapp-telnet@.service
zymapp-telnet usr/share/doc/zymapp-telnet/README.Debian
zymapp-telnet usr/sbin/zymapp-spool
zymapp-telnet usr/share/man/man8/zymapp-spool.8.gz
zymapp-telnet lib/systemd/system/zymapp-spool-mail.path
zymapp-telnet lib/systemd/system/zymapp-spool-mail.service
zymapp-telnet lib/systemd/system/zymapp-spool-mail.timer
zymapp-telnet etc/zymapp/spool.conf
zymapp-telnet usr/libexec/zymapp/zymapp-ssh-session
zymapp-telnet usr/libexec/zymapp/zymapp-ssh-account
zymapp-telnet usr/share/zymapp/ssh/zymapp.conf
zymapp-web usr/share/zymapp/web/index.html
zymapp-web usr/share/zymapp/web/vga.ttf
zymapp-web usr/share/zymapp/web/xterm/xterm.mjs
zymapp-web usr/libexec/zymapp/zymapp-websocketd
zymapp-web lib/systemd/system/zymapp-web.service
zymapp-web usr/share/doc/zymapp-web/examples/zymapp.nginx
EOF
for deb in zymapp_*.deb zymapp-telnet_*.deb zymapp-web_*.deb; do
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}'
done | sort | uniq -d >"$work/twice"
[ ! -s "$work/twice" ] || fail "files in two packages: $(cat "$work/twice")"

# The sysop's configuration is a conffile: dpkg keeps its changes on upgrade.
dpkg-deb --ctrl-tarfile "zymapp-telnet_${version}_$arch.deb" | tar -xO ./conffiles |
  grep -qx /etc/zymapp/spool.conf || fail "/etc/zymapp/spool.conf is not a conffile"

depends() { dpkg-deb -f "$1" Depends | tr ',' '\n' | sed 's/^ *//'; }
depends "zymapp-telnet_${version}_$arch.deb" | grep -qx "zymapp (= $version)" ||
  fail "zymapp-telnet does not depend on this zymapp"
for needed in websocketd "zymapp-telnet (>= $version)"; do
  depends "zymapp-web_${version}_all.deb" | grep -qxF "$needed" || fail "zymapp-web does not depend on $needed"
done

# Every library a program loads comes from a package it depends on (the
# C++ run-time among them, not built in), and its debug symbols are in the
# -dbgsym package under the program's build ID.
for package in zymapp zymapp-telnet; do
  deb=${package}_${version}_$arch.deb
  dpkg-deb -x "$deb" "$work/root-$package"
  dpkg-deb -x "$package-dbgsym_${version}_$arch.deb" "$work/debug-$package"
  for program in "$work/root-$package"/usr/games/* "$work/root-$package"/usr/sbin/*; do
    [ -f "$program" ] || continue
    name=$(basename "$program")
    libraries=$(ldd "$program" | sed -n 's/.*=> \(\/[^ ]*\).*/\1/p')
    echo "$libraries" | grep -q '/libstdc++\.so\.6$' || fail "$name does not load the shared libstdc++"
    for library in $libraries; do
      owner=$(dpkg -S "$library" 2>/dev/null || dpkg -S "$(realpath "$library")" 2>/dev/null) ||
        { fail "$library: no package owns it"; continue; }
      depends "$deb" | grep -q "^${owner%%:*}\( \|$\)" ||
        fail "$name loads $library of ${owner%%:*}, which $package does not depend on"
    done
    id=$(readelf -n "$program" | sed -n 's/.*Build ID: \([0-9a-f]*\)/\1/p')
    id_rest=${id#??}
    debug=$work/debug-$package/usr/lib/debug/.build-id/${id%"$id_rest"}/$id_rest.debug
    readelf -S "$debug" 2>/dev/null | grep -q '\.debug_info' || fail "$name: no debug symbols at $debug"
    if readelf -S "$program" | grep -q '\.debug_info\|\.comment'; then fail "$name is not stripped"; fi
  done
done

lintian --pedantic -I -E --fail-on error,warning,info,pedantic --color never \
  "zymapp_$version.dsc" "zymapp_${version}_$arch.changes" >"$work/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$work/lintian.log")"
if grep -q '^[EWIPX]:' "$work/lintian.log"; then fail "lintian: $(cat "$work/lintian.log")"; fi

if [ "$(id -u)" -ne 0 ]; then
  echo "not root: the packages are built and linted, but not installed into this machine"
  [ $status -eq 0 ] && exit 77
  exit $status
fi
# One package test on this machine at a time, and no other apt run meanwhile.
exec 9>/tmp/zym-apt.lock
flock 9
if dpkg-query -W -f='${Status}\n' zymapp zymapp-telnet zymapp-web 2>/dev/null | grep -q ' installed$'; then
  echo "a zymapp package is installed on this machine already: it is left alone, and not installed over"
  [ $status -eq 0 ] && exit 77
  exit $status
fi
# The test plays a sysop who makes the SSH callers' account zymapp: one of
# the machine's own by that name is left alone.
if getent passwd zymapp >/dev/null || [ -e /var/lib/zymapp-ssh ]; then
  echo "this machine has an account zymapp or /var/lib/zymapp-ssh already: it is left alone, and the packages not installed"
  [ $status -eq 0 ] && exit 77
  exit $status
fi
made_account=yes
[ -d /run/systemd/system ] && systemd=running || systemd=absent
echo "systemd: $systemd"

installed=yes
run "$work/install.log" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 install -y -q \
  "./zymapp_${version}_$arch.deb" "./zymapp-telnet_${version}_$arch.deb" "./zymapp-web_${version}_all.deb"
for package in zymapp zymapp-telnet zymapp-web; do
  [ "$(dpkg-query -W -f='${Status}' $package)" = "install ok installed" ] || fail "$package is not installed"
  dpkg -L $package >"$work/files-$package"
done

output=$(PATH=/usr/bin:/bin:/usr/games zymapp '/?') || fail "zymapp /? failed"
echo "$output" | grep -qx "ZYMBRAL Application Generator v $upstream - REViSiON ${version##*-}" ||
  fail "zymapp /? printed: $output"
[ "$(man -w zymapp)" = /usr/share/man/man6/zymapp.6.gz ] || fail "man finds $(man -w zymapp)"
page=$(MANWIDTH=80 man --warnings zymapp 2>"$work/man.log") || fail "man zymapp failed"
[ ! -s "$work/man.log" ] || fail "man zymapp: $(cat "$work/man.log")"
echo "$page" | head -n 1 | grep -q "zymapp Games Manual" || fail "zymapp(6)'s header: $(echo "$page" | head -n 1)"
/usr/sbin/zymapp-telnet --help | grep -q '^usage: zymapp-telnet' || fail "zymapp-telnet --help"
[ "$(/usr/sbin/zymapp-telnet --version)" = "zymapp-telnet $upstream" ] ||
  fail "zymapp-telnet --version: $(/usr/sbin/zymapp-telnet --version), the package's upstream version $upstream"
/usr/sbin/zymapp-spool --spool "$work/no-spool" mail --to pr@group.example >/dev/null ||
  fail "the installed zymapp-spool does not run"

# Installing made no account; the sysop's script makes it: no password,
# the host its only shell (one su cannot be told to replace), a home it
# cannot write, a spool of its own.
if getent passwd zymapp >/dev/null; then fail "installing made the account zymapp"; fi
/usr/libexec/zymapp/zymapp-ssh-account || fail "the installed zymapp-ssh-account failed"
session=/usr/libexec/zymapp/zymapp-ssh-session
[ "$(getent passwd zymapp | cut -d: -f6,7)" = "/var/lib/zymapp-ssh:$session" ] ||
  fail "the account zymapp: $(getent passwd zymapp)"
[ "$(passwd -S zymapp | cut -d' ' -f2)" = NP ] || fail "zymapp's password: $(passwd -S zymapp)"
if grep -qx "$session" /etc/shells; then fail "$session is in /etc/shells"; fi
[ "$(stat -c %U:%a /var/lib/zymapp-ssh /var/lib/zymapp-ssh/spool | tr '\n' ' ')" = "root:755 zymapp:700 " ] ||
  fail "the account's home and spool: $(stat -c '%n %U:%a' /var/lib/zymapp-ssh /var/lib/zymapp-ssh/spool)"

# Installing enabled nothing; the units are as systemd reads them.
for unit in zymapp-telnet.socket zymapp-spool-mail.path zymapp-spool-mail.timer zymapp-web.service; do
  state=$(systemctl is-enabled $unit 2>&1) || true
  [ "$state" = disabled ] || fail "$unit is $state after installing"
done
said=$(systemd-analyze verify --man=no /lib/systemd/system/zymapp-telnet.socket \
  /lib/systemd/system/zymapp-spool-mail.path /lib/systemd/system/zymapp-spool-mail.timer \
  /lib/systemd/system/zymapp-web.service 2>&1) || fail "systemd-analyze verify: $said"
[ -z "$said" ] || fail "systemd-analyze verify: $said"

# One telnet caller through the installed host, which finds the installed
# program itself.
/usr/bin/python3 "$source/tests/host/host_e2e.py" /usr/sbin/zymapp-telnet /usr/games/zymapp installed ||
  fail "the installed host did not serve a telnet caller"

# The installed page, served by its launch script.
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/libexec/zymapp/zymapp-websocketd --port "$port" --static /usr/share/zymapp/web \
  -- /usr/sbin/zymapp-telnet --web --spool "$work/spool" >"$work/websocketd.log" 2>&1 &
websocketd=$!
for _ in $(seq 50); do
  curl -fs "http://127.0.0.1:$port/xterm/xterm.mjs" -o "$work/xterm.mjs" && break
  sleep 0.1
done
kill $websocketd
wait $websocketd 2>/dev/null || true
cmp -s "$work/xterm.mjs" /usr/share/zymapp/web/xterm/xterm.mjs ||
  fail "zymapp-websocketd did not serve the installed page: $(cat "$work/websocketd.log")"

# A sysop enabled the socket, and callers left applications in the spool
# (made here where systemd would make it, when the machine has none).
systemctl enable zymapp-telnet.socket >/dev/null 2>&1 || fail "systemctl enable zymapp-telnet.socket"
if [ ! -e /var/lib/zymapp-telnet ] && [ ! -e /var/lib/private/zymapp-telnet ]; then
  made_spool=yes
  [ -d /var/lib/private ] || made_spool=private
  mkdir -p /var/lib/private/zymapp-telnet/spool/new
  chmod 700 /var/lib/private
  ln -s private/zymapp-telnet /var/lib/zymapp-telnet
  echo application >/var/lib/private/zymapp-telnet/spool/new/1.COURIER.APP
fi

run "$work/remove.log" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 remove -y -q zymapp zymapp-telnet zymapp-web
state=$(systemctl is-enabled zymapp-telnet.socket 2>&1) || true
[ "$state" != enabled ] || fail "zymapp-telnet.socket is still enabled after removing"
echo "after removing, systemctl is-enabled zymapp-telnet.socket: $state"
run "$work/purge.log" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 purge -y -q zymapp zymapp-telnet zymapp-web
installed=

# Nothing is left but the spool: no file the packages had, no folder of
# their own, no unit enabled.
for package in zymapp zymapp-telnet zymapp-web; do
  if dpkg -L $package >/dev/null 2>&1; then fail "dpkg still lists $package"; fi
  while read -r path; do
    if [ -d "$path" ]; then
      case $path in */zymapp*) fail "$package left the folder $path" ;; esac
    elif [ -e "$path" ] || [ -L "$path" ]; then
      fail "$package left $path"
    fi
  done <"$work/files-$package"
done
left=$(find /etc/systemd/system /var/lib/systemd/deb-systemd-helper-enabled -name '*zymapp*' 2>/dev/null)
[ -z "$left" ] || fail "left after purging: $left"
# The SSH account is kept, locked, and its spool too.
[ "$(passwd -S zymapp | cut -d' ' -f2)" = L ] || fail "after purging, zymapp's password: $(passwd -S zymapp)"
[ -d /var/lib/zymapp-ssh/spool ] || fail "purging took the SSH callers' spool"
grep -q "SSH callers' spool of applications is left in /var/lib/zymapp-ssh/spool" "$work/purge.log" ||
  fail "purging did not say where the SSH callers' spool is: $(cat "$work/purge.log")"
if [ -n "$made_spool" ]; then
  [ -f /var/lib/zymapp-telnet/spool/new/1.COURIER.APP ] || fail "purging took the spool"
  grep -q "spool of applications is left in /var/lib/private/zymapp-telnet/spool" "$work/purge.log" ||
    fail "purging did not say where the spool is: $(cat "$work/purge.log")"
fi
echo "installed, served a caller, removed and purged with systemd $systemd"
exit $status
