#!/bin/sh
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one: first once over every
# input kept in fuzz/regressions/, then on new inputs grown from the seeds
# for SECONDS (default 20). Fails when a target crashes, leaks, hangs or
# breaks one of its properties; the input is saved in build/fuzz/crashes/
# and the command that replays it is printed.
# Usage: scripts/fuzz.sh [SECONDS]
set -eu
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-20}
case $seconds in
  '' | *[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2 ;;
esac

sh scripts/install-deps.sh fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=$root/build/fuzz
crashes=$build/crashes
mkdir -p "$crashes"
failed=""

# fuzz TARGET GROUP SEEDS OPTIONS: GROUP names the folders of fuzz/corpus
# and fuzz/regressions the target shares with others.
fuzz() {
  target=$1 group=$2 seeds=$3 options=$4
  binary=$build/fuzz/fuzz_$target
  # The corpus a run grows, kept between runs in this build folder.
  corpus=$build/corpus/$target
  log=$build/fuzz_$target.log
  mkdir -p "$corpus"
  for seed in $seeds "$root"/fuzz/corpus/"$group"/*; do
    if [ -f "$seed" ]; then cp "$seed" "$corpus/"; fi
  done
  set -- "$root"/fuzz/regressions/"$group"/*
  if [ -f "$1" ] && ! "$binary" $options "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "fuzz_$target: an input in fuzz/regressions/$group fails again (log: $log)" >&2
    failed="$failed $target"
    return
  fi
  if "$binary" $options -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$crashes/$target-" "$corpus" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$target: $runs runs in ${seconds} s without a crash ($(ls "$corpus" | wc -l) inputs in $corpus)"
  else
    tail -n 40 "$log" >&2
    echo "fuzz_$target failed (log: $log). Replay the input with:" >&2
    sed -n "s|^artifact_prefix=.*; Test unit written to \(.*\)|  $binary \1|p" "$log" >&2
    failed="$failed $target"
  fi
}

image_seeds="$root/examples/TROVIK.HEX $root/tests/data/default_output.hex"
fuzz hex_image image "$image_seeds" "-max_len=8192"
fuzz settings_file settings "" "-max_len=4096 -dict=$root/fuzz/settings.dict"
fuzz decode image "$image_seeds" "-max_len=8192"

if [ -n "$failed" ]; then
  echo "fuzz: failed:$failed" >&2
  exit 1
fi
