#!/bin/sh
# Builds trovik-cli.exe for Windows and packs it for users:
#   build/release/trovik-<version>-windows-x64.zip
# holding trovik-<version>-windows-x64/ with trovik-cli.exe (stripped, no
# DLL needed), README.md and examples/TROVIK.HEX, with Windows line ends
# in the text files.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh windows
cmake --preset windows >/dev/null
cmake --build --preset windows --target trovik-cli

version=$(sed -n 's/^project(Trovik VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=trovik-$version-windows-x64
out=build/release
stage=$out/$name
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage/examples"
x86_64-w64-mingw32-strip -o "$stage/trovik-cli.exe" build/windows/src/cli/trovik-cli.exe
sed 's/$/\r/' README.md > "$stage/README.md"
cp examples/TROVIK.HEX "$stage/examples/TROVIK.HEX"  # already CR LF, as a template must be
for licence in LICENSE LICENSE.txt LICENSE.md COPYING; do
  if [ -f "$licence" ]; then sed 's/$/\r/' "$licence" > "$stage/${licence%.*}.txt"; fi
done
(cd "$out" && TZ=UTC zip -q -r -X "$name.zip" "$name")
echo "release-windows: $out/$name.zip"
unzip -l "$out/$name.zip"
