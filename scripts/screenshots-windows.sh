#!/bin/sh
# Draws the README's pictures of the Windows window under Wine, on the
# session's own display (scripts/wine-session.sh):
# docs/screenshots/windows-configuration1.png, windows-configuration2.png,
# windows-about.png, windows-progress.png, windows-template-missing.png,
# windows-read-details.png and windows-blank-chip-read.png.
# Wine runs only in the session's mount namespace (unshare --mount), with
# every /dev/ttyS*, ttyUSB* and ttyACM* replaced by /dev/null (mount --bind)
# and checked by scripts/wine-exec.sh before Wine starts.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh windows
cmake --preset windows >/dev/null
cmake --build --preset windows --target window_screenshots
mkdir -p docs/screenshots
sh scripts/wine-session.sh sh scripts/wine-exec.sh build/windows/tests/ui/window_screenshots.exe "Z:$PWD/docs/screenshots"
echo "Pictures written to $PWD/docs/screenshots"
