#!/bin/sh
# The installer as a user runs it silently, under Wine:
#   windows_installer_test.sh SETUP.EXE STAGE_FOLDER WORK_FOLDER
# It installs into a folder of the test's own, finds there the files of the
# stage folder byte for byte, the Start-menu entry and the Add/Remove
# Programs entry; runs the installed trovik-cli from the install folder, as
# the Start-menu entry starts the window; puts a template of the user's own
# in place of the sample; installs again, asked for another folder, which
# updates the one installation instead; is refused while trovik-cli runs
# from the folder; uninstalls silently, which takes the programs, the entry
# and the key but leaves the image the user made and the user's template;
# a fresh install and uninstall leave no folder behind; a folder that
# cannot be written is refused.
# Runs inside scripts/wine-session.sh (ctest --preset windows does), and
# starts Wine only through scripts/wine-exec.sh: in that mount namespace
# (unshare --mount) every /dev/ttyS*, ttyUSB* and ttyACM* is /dev/null
# (mount --bind), checked before each start.
set -eu
setup=$1
stage=$2
work=$3
root=$(cd "$(dirname "$0")/../.." && pwd)
wine() { sh "$root/scripts/wine-exec.sh" "$@"; }
fail() { echo "FAIL: $*" >&2; exit 1; }
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Trovik'
start_menu() { ls "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Trovik.lnk 2>/dev/null; }

# The uninstaller runs as a copy of itself in the temporary folder and
# returns at once; the copy does the work.
wait_until_gone() {
  for _ in $(seq 300); do
    [ ! -e "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

rm -rf "$work"
mkdir -p "$work"
folder=$work/Trovik
wine "$setup" /S "/D=$(windows_path "$folder")" || fail "the installer ended with $?"

for file in trovik.exe trovik-cli.exe TROVIK.HEX README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  cmp -s "$stage/$file" "$folder/$file" || fail "$file was not installed as packed"
done
# README.txt is plain text for Windows: CR LF, no Markdown pictures.
awk '!/\r$/ { bad = 1 } END { exit bad }' "$folder/README.txt" || fail "README.txt has lines without CR LF"
if grep -q '!\[' "$folder/README.txt"; then fail "README.txt links pictures that are not there"; fi
[ -f "$folder/uninstall.exe" ] || fail "no uninstaller"
[ -n "$(start_menu)" ] || fail "no Start-menu entry"
entry=$(wine reg query "$key" | tr -d '\r')
for value in "DisplayName.*Trovik" "DisplayVersion.*[0-9]" "DisplayIcon.*trovik.exe,0" \
             "UninstallString.*uninstall.exe" "QuietUninstallString.*uninstall.exe\" /S"; do
  printf '%s\n' "$entry" | grep -q "$value" || fail "the Add/Remove Programs entry lacks $value: $entry"
done

# The installed program runs without anything beside it.
(cd "$folder" && wine "$folder/trovik-cli.exe" export >"$work/export.txt" 2>&1) ||
  fail "trovik-cli export in the install folder: $(cat "$work/export.txt")"
[ "$(wc -c <"$folder/OUTPUT.HEX")" -eq 5801 ] || fail "OUTPUT.HEX is not a whole image"

# The user's own firmware in place of the sample.
cp "$folder/OUTPUT.HEX" "$folder/TROVIK.HEX"
mine=$(cksum <"$folder/TROVIK.HEX")

# Installing again, even asked for another folder, updates the one
# installation where it is, and keeps the user's template.
wine "$setup" /S "/D=$(windows_path "$work/Elsewhere")" || fail "the second install ended with $?"
[ ! -e "$work/Elsewhere" ] || fail "the second install made a second installation"
cmp -s "$stage/trovik.exe" "$folder/trovik.exe" || fail "the second install did not update trovik.exe"
[ "$(cksum <"$folder/TROVIK.HEX")" = "$mine" ] || fail "the second install replaced the user's template"
wine reg query "$key" /v InstallLocation | tr -d '\r' | grep -q 'Trovik$' ||
  fail "the entry no longer names the installation's folder"

# Not while a program of the folder runs: a run of about 13 s.
(cd "$folder" && wine "$folder/trovik-cli.exe" program --port sim:realtime --no-backup >"$work/run.txt" 2>&1) &
run=$!
sleep 3
status=0
wine "$setup" /S || status=$?
[ "$status" -eq 2 ] || fail "the installer went on while trovik-cli ran (exit $status)"
status=0
wine "$folder/uninstall.exe" /S "_?=$(windows_path "$folder")" || status=$?
[ "$status" -eq 2 ] || fail "the uninstaller went on while trovik-cli ran (exit $status)"
[ -f "$folder/trovik-cli.exe" ] || fail "a refused uninstall took trovik-cli.exe"
wait "$run" || fail "the run beside the refused installs failed: $(cat "$work/run.txt")"

wine "$folder/uninstall.exe" /S || fail "the uninstaller ended with $?"
wait_until_gone "$folder/trovik.exe" || fail "the uninstaller left trovik.exe"
wait_until_gone "$folder/uninstall.exe" || fail "the uninstaller left itself"
[ "$(ls "$folder" | tr '\n' ' ')" = "OUTPUT.HEX TROVIK.HEX " ] ||
  fail "the uninstaller left or took the wrong files: $(ls "$folder")"
[ "$(cksum <"$folder/TROVIK.HEX")" = "$mine" ] || fail "the uninstaller changed the user's template"
[ -z "$(start_menu)" ] || fail "the Start-menu entry stayed"
if wine reg query "$key" >/dev/null 2>&1; then fail "the Add/Remove Programs entry stayed"; fi

# A fresh installation's sample goes with it, and so does the folder.
folder=$work/Trovik2
wine "$setup" /S "/D=$(windows_path "$folder")" || fail "the fresh install ended with $?"
[ -f "$folder/trovik.exe" ] || fail "the fresh install put no trovik.exe"
wine "$folder/uninstall.exe" /S || fail "the second uninstall ended with $?"
wait_until_gone "$folder" || fail "the uninstaller left the folder: $(ls -A "$folder")"

# A folder nobody can write to is refused before anything is installed.
status=0
wine "$setup" /S "/D=Z:\\proc\\Trovik" || status=$?
[ "$status" -eq 2 ] || fail "the installer took a folder it cannot write to (exit $status)"
if wine reg query "$key" >/dev/null 2>&1; then fail "a refused install left an Add/Remove Programs entry"; fi
rm -rf "$work"
echo "installed, updated, refused, ran and uninstalled silently"
