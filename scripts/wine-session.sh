#!/bin/sh
# Runs a command where Wine can run the Windows build safely, and sets Wine
# up for it:
#
#   sh scripts/wine-session.sh ctest --preset windows
#   sh scripts/wine-session.sh sh scripts/wine-exec.sh build/windows/src/cli/trovik-cli.exe ports
#
# Wine links COM1 to /dev/ttyS0 at every start, and on some machines that
# is the system's console. So the command runs in a mount namespace of its
# own in which every /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM* is /dev/null,
# checked before Wine starts, with a Wine server that no process outside can
# reach and a Wine prefix of its own under the build folder. In it:
#   COM12           a pseudo-terminal (TROVIK_TEST_PTY_PORT=COM12): a port
#                   that opens and takes settings, without modem lines
#   a tiny folder   8 KiB of room (TROVIK_TEST_SMALL_FOLDER), a full disk
#   a display       an Xvfb server of its own (DISPLAY) for the window's
#                   tests; the machine's own display is never used
# Needs root, or a kernel that lets users make namespaces of their own.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TROVIK_WINDOWS_BUILD:-$root/build/windows}

if [ "${TROVIK_WINE_SESSION:-}" != inside ]; then
  if [ $# -eq 0 ]; then
    echo "usage: sh scripts/wine-session.sh COMMAND [ARG]..." >&2
    exit 2
  fi
  user_namespace=
  [ "$(id -u)" -eq 0 ] || user_namespace=--map-root-user
  exec env TROVIK_WINE_SESSION=inside unshare --mount --propagation private $user_namespace sh "$0" "$@"
fi

# --- inside the namespace ---------------------------------------------------
mkdir -p "$build"
export WINEPREFIX="$build/wineprefix"
# Every /dev/ttyS*, ttyUSB* and ttyACM* becomes /dev/null (mount --bind) and
# the Wine server's folder this namespace's own; wine-exec.sh checks both
# before each Wine start.
sh "$root/scripts/wine-exec.sh" --mask
export WINEDEBUG=-all
# No .NET or browser engine to install, and no menu entries or file types
# of this machine's desktop made from the shortcuts the installer makes.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
TROVIK_WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
export TROVIK_WINE
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
wine() { sh "$root/scripts/wine-exec.sh" "$@"; }
wine --check

pty_pid=
xvfb_pid=
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  [ -z "$pty_pid" ] || kill "$pty_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display of the session's own, up before any Wine process, so that
# Wine's desktop has it from its start. Xvfb picks a free number itself.
if command -v Xvfb >/dev/null 2>&1; then
  display_file="$build/wine-display"
  rm -f "$display_file"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >"$build/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.05; done
  if [ ! -s "$display_file" ]; then
    echo "wine-session: Xvfb did not start; see $build/xvfb.log" >&2
    exit 1
  fi
  DISPLAY=":$(cat "$display_file")"
  export DISPLAY
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine-session: making the Wine prefix $WINEPREFIX"
  if ! wine wineboot --init >"$build/wineboot.log" 2>&1; then
    cat "$build/wineboot.log" >&2
    exit 1
  fi
fi

# Windows draw as on Windows, frame and caption included, in a desktop
# window of Wine's own on that display: no window manager is needed.
if [ -n "${DISPLAY:-}" ]; then
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null
fi

# COM12: a pseudo-terminal; a number above 9, which only the device
# namespace reaches.
pty_link="$build/wine-com12"
if [ ! -x "$build/pty_port" ] || [ "$root/tests/wine/pty_port.c" -nt "$build/pty_port" ]; then
  cc -O2 -o "$build/pty_port" "$root/tests/wine/pty_port.c"
fi
rm -f "$pty_link"
"$build/pty_port" "$pty_link" &
pty_pid=$!
for _ in $(seq 50); do [ -L "$pty_link" ] && break; sleep 0.1; done
case "$(readlink "$pty_link")" in
  /dev/pts/*) ;;
  *) echo "wine-session: no pseudo-terminal for COM12" >&2; exit 1 ;;
esac
wine reg add 'HKLM\Software\Wine\Ports' /v COM12 /d "$pty_link" /f >/dev/null
"$wineserver" -w

# A tiny folder: a full disk for the file tests.
small="$build/wine-small-folder"
mkdir -p "$small"
mount -t tmpfs -o size=8k tmpfs "$small"

# One Wine server for the whole command (it lingers 30 s after the last
# Wine process, should this script be killed), and one start that brings
# up Wine's services: two first starts at once race for the server.
"$wineserver" -p30
wine cmd /c exit 0
if [ "$(readlink "$WINEPREFIX/dosdevices/com12")" != "$pty_link" ]; then
  echo "wine-session: Wine did not map COM12 to $pty_link" >&2
  exit 1
fi
export TROVIK_TEST_PTY_PORT=COM12
export TROVIK_TEST_SMALL_FOLDER="Z:$small"

status=0
"$@" || status=$?
exit $status
