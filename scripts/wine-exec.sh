#!/bin/sh
# Runs a Windows program under Wine; ctest runs the Windows build's tests
# through it. It refuses unless it runs inside scripts/wine-session.sh:
# Wine links COM1 to /dev/ttyS0, which on some machines is the system's
# console, so no Wine process may start where a serial device is reachable.
#
#   sh scripts/wine-exec.sh --check       only check, and say what is wrong
#   sh scripts/wine-exec.sh PROGRAM.exe [ARG]...
set -eu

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

if ! check; then
  echo "wine-exec: run Wine through scripts/wine-session.sh (for the tests: sh scripts/test-windows.sh)." >&2
  exit 125
fi
[ "${1:-}" = --check ] && exit 0

export WINEDEBUG=-all
exec "${TROVIK_WINE:-wine64}" "$@"
