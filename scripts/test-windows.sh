#!/bin/sh
# Builds the Windows preset (mingw-w64) and runs its whole test suite under
# Wine, in the safe session of scripts/wine-session.sh. Needs the packages
# of 'sh scripts/install-deps.sh windows'.
set -eu
cd "$(dirname "$0")/.."
started=$(date +%s)
echo "== windows: configure and build"
cmake --preset windows >/dev/null
cmake --build --preset windows
built=$(date +%s)
echo "== windows: built in $((built - started)) s; test under Wine"
sh scripts/wine-session.sh ctest --preset windows
echo "== windows: tested in $(( $(date +%s) - built )) s"
