# need_packages NAME...: installs the Debian packages among NAME that are missing.
# A server among them (nginx, sshd, an MTA) must not start a system-wide
# server as it is installed: invoke-rc.d and deb-systemd-invoke ask
# policy-rc.d first, and its exit code 101 forbids the start. Where the
# machine has no policy-rc.d, one that forbids every start stands for the
# length of the install.
need_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  local policy=${ZYM_POLICY_RC_D:-/usr/sbin/policy-rc.d} made=0 status=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" >/dev/null
    "${sudo[@]}" chmod 755 "$policy"
    made=1
  fi
  echo "Installing ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq >&2 &&
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >&2 ||
    status=$?
  [ "$made" -eq 0 ] || "${sudo[@]}" rm -f "$policy"
  return "$status"
}
