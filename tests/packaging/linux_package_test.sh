#!/bin/sh
# The Debian package as a user gets it:
#   linux_package_test.sh BUILD_FOLDER WORK_FOLDER
# makes the package from the build folder with CPack (as the package target
# does), unpacks it with dpkg-deb -x and checks what it holds: the files,
# what it depends on (libftdi1 only recommended, and no program needing it
# or libusb to start), the desktop entry, the AppStream metainfo, the man
# pages and the bash completion against the unpacked trovik-cli's own help,
# the unpacked trovik-cli run on the sample template, and lintian.
# Exits 77 (skipped) when a Debian tool it needs is missing.
set -eu
build=$1
work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in cpack dpkg-deb dpkg-shlibdeps readelf lintian desktop-file-validate appstreamcli man bash; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is missing (sh scripts/install-deps.sh)"; exit 77; }
done

rm -rf "$work"
mkdir -p "$work/out" "$work/root" "$work/run"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack could not make the package: $(cat "$work/cpack.log")"
deb=$(ls "$work"/out/trovik_*.deb)
dpkg-deb -x "$deb" "$work/root"
root=$work/root
cli=$root/usr/bin/trovik-cli
version=$(dpkg-deb -f "$deb" Version)

for file in usr/bin/trovik usr/bin/trovik-cli usr/share/applications/trovik.desktop \
            usr/share/icons/hicolor/16x16/apps/trovik.png usr/share/icons/hicolor/256x256/apps/trovik.png \
            usr/share/metainfo/org.trovik.trovik.metainfo.xml \
            usr/share/man/man1/trovik.1.gz usr/share/man/man1/trovik-cli.1.gz \
            usr/share/bash-completion/completions/trovik-cli usr/share/trovik/TROVIK.HEX \
            usr/lib/udev/rules.d/60-trovik.rules usr/share/doc/trovik/copyright \
            usr/share/doc/trovik/THIRD-PARTY-NOTICES.txt usr/share/doc/trovik/changelog.gz; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done

# libftdi1 and libusb serve the FTDI fast mode alone: loaded then, so the
# package only recommends libftdi1 and neither program needs them to start.
depends=$(dpkg-deb -f "$deb" Depends)
case $depends in *libftdi* | *libusb*) fail "Depends names the fast mode's libraries: $depends" ;; esac
case $depends in *libqt6widgets6*) ;; *) fail "Depends lacks what shlibdeps finds (Qt): $depends" ;; esac
[ "$(dpkg-deb -f "$deb" Recommends)" = libftdi1-2 ] || fail "Recommends is not libftdi1-2"
for program in trovik trovik-cli; do
  needed=$(readelf -d "$root/usr/bin/$program" | grep NEEDED)
  case $needed in *libftdi* | *libusb* | *libudev*) fail "$program needs at start: $needed" ;; esac
  if readelf -S "$root/usr/bin/$program" | grep -q -e '\.symtab' -e '\.debug_'; then
    fail "$program is not stripped"
  fi
done

desktop-file-validate "$root/usr/share/applications/trovik.desktop" || fail "the desktop entry is not valid"
grep -q '^Categories=.*HamRadio;' "$root/usr/share/applications/trovik.desktop" || fail "the desktop entry is not in HamRadio"
metainfo=$root/usr/share/metainfo/org.trovik.trovik.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
  fail "the metainfo is not valid: $(cat "$work/appstream.log")"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
zcat "$root/usr/share/doc/trovik/changelog.gz" | head -1 | grep -q "^trovik ($version)" ||
  fail "the changelog's last entry is not $version"

# The man pages render without a warning, and trovik-cli's names every
# command and option that the program's help lists.
for page in trovik trovik-cli; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/$page.1.gz" \
    >"$work/$page.txt" 2>"$work/$page.warnings" || fail "man cannot render $page(1)"
  [ ! -s "$work/$page.warnings" ] || fail "$page(1) renders with warnings: $(cat "$work/$page.warnings")"
done
"$cli" --help >"$work/help.txt" || fail "the unpacked trovik-cli --help failed"
commands=$(sed -n '/^\(Sub\)\{0,1\}[Cc]ommands:/,/^$/s/^  \([a-z]*\) .*/\1/p' "$work/help.txt")
[ -n "$commands" ] || fail "no commands in trovik-cli --help: $(cat "$work/help.txt")"
# An option's line starts two blanks in; a wrapped description's lines
# start further in.
options_of() { "$cli" "$1" --help | grep -o '^  \(-h,\)\{0,1\}--[a-z-]*' | sed 's/.*--/--/' | sort -u; }
for command in $commands; do
  grep -q "^       $command" "$work/trovik-cli.txt" || fail "trovik-cli(1) does not describe $command"
  for option in $(options_of "$command"); do
    grep -q -- "$option" "$work/trovik-cli.txt" || fail "trovik-cli(1) does not name $command's $option"
  done
done

# The completion offers the commands, and each command the options its help
# lists, no more and no less.
cat >"$work/complete.sh" <<'EOF'
. /usr/share/bash-completion/bash_completion
. "$1"
compopt() { :; }
shift
COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
_trovik_cli
printf '%s\n' "${COMPREPLY[@]}" | sort
EOF
completion=$root/usr/share/bash-completion/completions/trovik-cli
if [ -f /usr/share/bash-completion/bash_completion ]; then
  offered=$(bash "$work/complete.sh" "$completion" "$cli" "")
  [ "$offered" = "$(printf '%s\n' $commands | sort)" ] || fail "the completion offers other commands: $(echo $offered)"
  for command in $commands; do
    offered=$(bash "$work/complete.sh" "$completion" "$cli" "$command" "--")
    listed=$(options_of "$command")
    [ "$offered" = "$listed" ] ||
      fail "the completion of $command offers $(echo $offered), its help lists $(echo $listed)"
  done
else
  echo "bash-completion is missing: the completion is not tried"
fi

# The unpacked trovik-cli finds every library it needs and works on the
# sample template.
if ldd "$cli" | grep -q "not found"; then fail "trovik-cli lacks libraries: $(ldd "$cli")"; fi
(cd "$work/run" && "$cli" export --template "$root/usr/share/trovik/TROVIK.HEX" >"$work/export.txt" 2>&1) ||
  fail "trovik-cli export on the sample template: $(cat "$work/export.txt")"
[ "$(wc -c <"$work/run/OUTPUT.HEX")" -eq 5801 ] || fail "OUTPUT.HEX is not a whole image"

lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1 ||
  fail "lintian finds errors: $(cat "$work/lintian.txt")"
sed 's/^/lintian: /' "$work/lintian.txt"
rm -rf "$work"
echo "packed, unpacked and checked $(basename "$deb")"
