#!/bin/sh
# Runs a Windows program under Wine; ctest runs the Windows build's tests
# through it, and every other Wine start of this project goes through it.
# Wine links COM1 to /dev/ttyS0, which on some machines is the system's
# console, so no Wine process may start where a serial device is reachable:
# Wine starts only in a mount namespace (unshare --mount) in which every
# /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM* is /dev/null (mount --bind) and
# the Wine server's folder is the namespace's own, checked just before.
# Inside scripts/wine-session.sh that is so already; called elsewhere (with
# a WINEPREFIX), it makes such a namespace for the one program.
#
#   sh scripts/wine-exec.sh --check       only check, and say what is wrong
#   sh scripts/wine-exec.sh --mask        mask the devices of the current
#                                         mount namespace (the session's)
#   sh scripts/wine-exec.sh PROGRAM.exe [ARG]...
set -eu

# In a mount namespace of the caller's own: every serial device becomes
# /dev/null, and the Wine server's folder a tmpfs no process outside sees.
mask() {
  for dev in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM*; do
    [ -e "$dev" ] || continue
    mount --bind /dev/null "$dev"
  done
  server_dir=/tmp/.wine-$(id -u)
  mkdir -p "$server_dir"
  mount -t tmpfs -o mode=0700 tmpfs "$server_dir"
}

check() {
  for dev in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM*; do
    [ -e "$dev" ] || [ -L "$dev" ] || continue
    if [ "$(stat -L -c '%F %t:%T' "$dev" 2>/dev/null)" != "character special file 1:3" ]; then
      echo "wine-exec: $dev is a serial device, not /dev/null; Wine may not start here." >&2
      return 1
    fi
  done
  # Only a Wine server of this namespace may be reached.
  if ! mountpoint -q "/tmp/.wine-$(id -u)"; then
    echo "wine-exec: /tmp/.wine-$(id -u) is not this session's own; Wine may not start here." >&2
    return 1
  fi
  if [ -z "${WINEPREFIX:-}" ]; then
    echo "wine-exec: WINEPREFIX is not set." >&2
    return 1
  fi
}

case "${1:-}" in
  --mask)
    [ "${TROVIK_WINE_SESSION:-}" = inside ] || { echo "wine-exec: --mask is for scripts/wine-session.sh" >&2; exit 2; }
    mask
    check
    exit 0 ;;
  --check) check; exit 0 ;;
esac

if [ "${TROVIK_WINE_OWN_NAMESPACE:-}" = yes ]; then
  unset TROVIK_WINE_OWN_NAMESPACE
  mask
elif ! check 2>/dev/null && [ -n "${WINEPREFIX:-}" ]; then
  # Outside a session: a namespace of this program's own, masked alike.
  user_namespace=
  [ "$(id -u)" -eq 0 ] || user_namespace=--map-root-user
  exec env TROVIK_WINE_OWN_NAMESPACE=yes unshare --mount --propagation private $user_namespace sh "$0" "$@"
fi

if ! check; then
  echo "wine-exec: run Wine through scripts/wine-session.sh (for the tests: sh scripts/test-windows.sh)." >&2
  exit 125
fi

export WINEDEBUG=-all
case "$1" in
  *_tests.exe)
    # A test program always says something; one that ends at once having
    # said nothing never started (Wine, under a loaded machine, now and
    # then fails a start): it is started once more, and that is said.
    out=$(mktemp) err=$(mktemp)
    for attempt in 1 2; do
      status=0
      "${TROVIK_WINE:-wine64}" "$@" >"$out" 2>"$err" || status=$?
      if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$attempt" -eq 2 ]; then break; fi
      echo "wine-exec: $1 ended at once with status $status and no output; starting it once more" >&2
    done
    cat "$out"
    cat "$err" >&2
    rm -f "$out" "$err"
    exit "$status" ;;
esac
exec "${TROVIK_WINE:-wine64}" "$@"
