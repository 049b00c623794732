#!/bin/sh
# Installs what building and testing Trovik needs on Debian 12, skipping
# what is already there. Needs root (or sudo).
#
#   sh scripts/install-deps.sh           the Linux build
#   sh scripts/install-deps.sh windows   and the Windows build: the mingw-w64
#                                        cross compiler, Wine and its fonts to
#                                        run its tests, GoogleTest's source,
#                                        zip and NSIS for the release
#   sh scripts/install-deps.sh fuzz      and the fuzz targets (scripts/fuzz.sh):
#                                        clang with libFuzzer and the
#                                        sanitizers, llvm-symbolizer
set -eu

# The fourth line is the X display and accessibility bus on which a test
# hears the window as a screen reader does; the last line makes and checks
# the Debian package: dpkg-dev finds its dependencies, the rest are the
# package test's tools.
PACKAGES="cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
qt6-base-dev libtomlplusplus-dev libcli11-dev libserialport-dev libftdi1-dev
srecord binutils xvfb xauth fonts-dejavu-core
at-spi2-core dbus-daemon dbus-bin
dpkg-dev lintian desktop-file-utils appstream man-db bash-completion"

# Installing Wine starts no Wine process. Wine only ever starts through
# scripts/wine-exec.sh, in a mount namespace (unshare --mount) in which
# every /dev/ttyS*, ttyUSB* and ttyACM* is /dev/null (mount --bind): Wine's
# COM1 is /dev/ttyS0, on some machines the system's console.
WINDOWS_PACKAGES="g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest wine64 fonts-wine zip gcc util-linux nsis"
FUZZ_PACKAGES="clang libclang-rt-14-dev llvm"

case "${1:-}" in
  windows) PACKAGES="$PACKAGES $WINDOWS_PACKAGES" ;;
  fuzz) PACKAGES="$PACKAGES $FUZZ_PACKAGES" ;;
  "") ;;
  *) echo "usage: sh scripts/install-deps.sh [windows|fuzz]" >&2; exit 2 ;;
esac

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
    echo "install-deps: these packages are missing and installing them needs root:$missing" >&2
    exit 1
  fi
else
  SUDO=
fi
echo "install-deps: installing$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
