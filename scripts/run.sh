#!/bin/sh
# Installs what is missing, builds the two programs (not the tests or the
# benchmarks: they are for scripts/test.sh), and starts the window in a
# demo folder that holds the sample template, so "Create Hex File" works at
# once. "Program PIC" talks to a simulated chip here, never to a serial
# port. Without a display, trovik-cli does the window's main job instead.
# A file in demo/ that differs from what this would put there is yours: it
# is kept, never replaced.
set -eu
cd "$(dirname "$0")/.."
root="$PWD"
sh scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target trovik trovik-cli
gui="$root/build/default/src/ui/trovik"
cli="$root/build/default/src/cli/trovik-cli"
demo="$root/demo"
mkdir -p "$demo"

# Puts FILE in demo/ as NAME, unless a different NAME is there already
# (then it says so and fails).
place() {
  if [ -e "$demo/$2" ] && ! cmp -s "$1" "$demo/$2"; then
    echo "run.sh: kept your demo/$2, which differs from what run.sh would put there ($3)."
    return 1
  fi
  cp "$1" "$demo/$2"
}
place examples/TROVIK.HEX TROVIK.HEX "the sample template, examples/TROVIK.HEX" || true
echo "trovik-cli is $cli"
cd "$demo"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  echo "Starting the Trovik window ($gui) in $demo"
  echo "(\"Program PIC\" programs a simulated chip: TROVIK_SIMULATED_PORT=${TROVIK_SIMULATED_PORT:-sim:realtime})"
  TROVIK_SIMULATED_PORT="${TROVIK_SIMULATED_PORT:-sim:realtime}" exec "$gui"
fi

echo "run.sh: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window" >&2
echo "cannot open. trovik-cli does the same work from a terminal ('trovik-cli --help');" >&2
echo "here it writes the hex file with the default settings:" >&2
made=$(mktemp -d)
trap 'rm -rf "$made"' EXIT
"$cli" export --output "$made/OUTPUT.HEX" >/dev/null
if place "$made/OUTPUT.HEX" OUTPUT.HEX "the default settings' hex file"; then
  echo "The hex file is $demo/OUTPUT.HEX"
else
  echo "To write another, run in $demo: $cli export --output NEW.HEX"
fi
