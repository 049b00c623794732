#!/bin/bash
# Times `trovik-cli export` as a whole process against `cp TROVIK.HEX
# OUTPUT.HEX`, and against starting a process that does nothing
# (/bin/true), and prints each one's median time a run, side by side.
# Usage: bench/export_vs_cp.sh [path/to/trovik-cli] [runs]
#
# Runs go in loops of 10, each loop timed as a whole by bash's clock (no
# process is started to read the time, which would cost as much as an
# export); the loops of the three commands take turns, so all see the same
# machine load. A loop's time over 10 is one sample; the medians of the
# samples are printed.
if [ -z "${BASH_VERSION:-}" ]; then exec bash "$0" "$@"; fi
set -eu
cli=$(realpath "${1:-build/default/src/cli/trovik-cli}")
runs=${2:-300}
batch=10
if [[ ! $runs =~ ^[0-9]+$ ]] || ((runs < batch)); then
  echo "usage: bench/export_vs_cp.sh [path/to/trovik-cli] [runs, at least $batch]" >&2
  exit 2
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$(dirname "$0")/../examples/TROVIK.HEX" "$dir/TROVIK.HEX"
cd "$dir"
if ! "$cli" export >/dev/null; then
  echo "export_vs_cp: $cli export fails in $dir; nothing to time" >&2
  exit 1
fi

# loop VARIABLE COMMAND...: runs the command $batch times and sets the
# variable to the microseconds a run.
loop() {
  local variable=$1 start end i
  shift
  start=${EPOCHREALTIME/[.,]/}
  for ((i = 0; i < batch; i++)); do
    "$@" >/dev/null || { echo "export_vs_cp: $* failed" >&2; exit 1; }
  done
  end=${EPOCHREALTIME/[.,]/}
  printf -v "$variable" '%d' $(((end - start) / batch))
}

for ((n = 0; n < runs / batch; n++)); do
  loop e "$cli" export
  loop c cp TROVIK.HEX OUTPUT.HEX
  loop t /bin/true
  echo "$e $c $t"
done >samples

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
export_us=$(cut -d' ' -f1 samples | median)
cp_us=$(cut -d' ' -f2 samples | median)
true_us=$(cut -d' ' -f3 samples | median)
awk -v e="$export_us" -v c="$cp_us" -v t="$true_us" -v n="$((runs / batch * batch))" -v b="$batch" 'BEGIN {
  printf "runs of each: %d, in loops of %d; median time a run:\n", n, b
  printf "  trovik-cli export  %7.0f us\n  cp                 %7.0f us\n  /bin/true          %7.0f us\n", e, c, t
  printf "export / cp: %.2f\n", e / c }'
