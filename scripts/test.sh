#!/bin/sh
# Installs what is missing, builds, and runs every test three times: in the
# CI build (warnings are errors), under AddressSanitizer and
# UndefinedBehaviorSanitizer, and in the Windows build under Wine. First the
# fuzz targets replay the committed inputs and fuzz from them with a fixed
# seed and number of runs, the same inputs every time (scripts/fuzz.sh).
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh windows
started=$(date +%s)
echo "== fuzz: build, replay the committed inputs, fuzz each target from a fixed seed"
sh scripts/fuzz.sh
echo "== fuzz: done in $(( $(date +%s) - started )) s"
export QT_QPA_PLATFORM=offscreen
for preset in ci asan; do
  started=$(date +%s)
  echo "== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  echo "== $preset: test"
  ctest --preset "$preset" -j2
  echo "== $preset: done in $(( $(date +%s) - started )) s"
done
started=$(date +%s)
sh scripts/test-windows.sh
echo "== windows: done in $(( $(date +%s) - started )) s"
# Every test works in a folder of its own: the checkout is as it was.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # -z: names as they are, unquoted even when they hold a blank.
  left=$(git status --porcelain -z --ignored --untracked-files=all | tr '\0' '\n' |
    grep -v -e '^.. build/' -e '^.. demo/' || true)
  if [ -n "$left" ]; then
    echo "== the test run left files in the checkout:" >&2
    echo "$left" >&2
    exit 1
  fi
fi
