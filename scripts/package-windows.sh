#!/bin/sh
# Builds Trovik for Windows and packs it for users, in build/windows/packages/:
#   trovik-<version>-windows-x64-setup.exe   the installer
#   trovik-<version>-windows-x64.zip         the same files, to unpack anywhere
# Both hold trovik.exe, trovik-cli.exe (no DLL needed), the sample template
# TROVIK.HEX beside them and README.txt. The version is the CMake project's.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh windows
cmake --preset windows >/dev/null
cmake --build --preset windows --target windows_packages
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
name=build/windows/packages/trovik-$version-windows-x64
for package in "$name-setup.exe" "$name.zip"; do
  echo "package-windows: $package ($(wc -c <"$package") bytes)"
done
