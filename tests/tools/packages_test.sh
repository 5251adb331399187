#!/usr/bin/env bash
# tools/packages.sh installs what is missing without letting a server package
# start a system-wide server: during the install a policy-rc.d forbids every
# start (exit 101), one the machine had is left as it was, and one made for
# the install is gone after it, whether the install worked or not. apt-get,
# dpkg-query and sudo are stand-ins that record what the install would see.
# Usage: packages_test.sh SOURCE
set -u
source=$1
work=$(mktemp -d /tmp/zym-packages-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/bin/sudo" <<'STUB'
#!/bin/sh
exec "$@"
STUB
# apt-get install records the policy's answer to starting a service, and
# fails when ZYM_STUB_FAIL is set.
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
[ "$1" = install ] || exit 0
if [ -x "$ZYM_POLICY_RC_D" ]; then
  "$ZYM_POLICY_RC_D" nginx start
  echo "policy $?" >>"$ZYM_STUB_SEEN"
else
  echo "no policy" >>"$ZYM_STUB_SEEN"
fi
[ -z "${ZYM_STUB_FAIL:-}" ]
STUB
chmod 755 "$work/bin/"*

# CASE: existing|none, FAIL: the stand-in install fails; then the status
# need_packages must end with, what the install saw, and what is left.
check() {
  local case=$1 fail_install=$2 want_status=$3 want_seen=$4 want_left=$5
  local policy=$work/policy-rc.d seen=$work/seen
  rm -f "$policy" "$seen"
  [ "$case" = existing ] && printf '#!/bin/sh\n# the machine'"'"'s own\nexit 0\n' >"$policy" &&
    chmod 755 "$policy"
  (
    export PATH="$work/bin:$PATH" ZYM_POLICY_RC_D=$policy ZYM_STUB_SEEN=$seen
    [ -n "$fail_install" ] && export ZYM_STUB_FAIL=1
    . "$source/tools/packages.sh"
    need_packages nginx 2>/dev/null
  )
  local status=$?
  [ "$status" -eq "$want_status" ] || fail "$case $fail_install: status $status, not $want_status"
  [ "$(cat "$seen" 2>/dev/null)" = "$want_seen" ] ||
    fail "$case $fail_install: the install saw '$(cat "$seen" 2>/dev/null)', not '$want_seen'"
  local left=none
  if [ -e "$policy" ]; then
    left=other
    grep -q "the machine's own" "$policy" && left=own
  fi
  [ "$left" = "$want_left" ] || fail "$case $fail_install: left $left policy-rc.d, not $want_left"
}

check none "" 0 "policy 101" none
check none fail 1 "policy 101" none
check existing "" 0 "policy 0" own
check existing fail 1 "policy 0" own

[ "$failed" -eq 0 ] && echo "passed"
exit "$failed"
