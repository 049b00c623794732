#!/bin/sh
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one. Fails when a target
# crashes, leaks, hangs or breaks one of its properties; the input is saved
# in build/fuzz/crashes/ and the command that replays it is printed.
#
#   sh scripts/fuzz.sh            the run the test command makes: replays every
#                                 committed input (fuzz/regressions/, fuzz/corpus/
#                                 and the seeds), then fuzzes from those inputs
#                                 alone with a fixed seed and a fixed number of
#                                 runs, so it finds the same inputs every time
#   sh scripts/fuzz.sh SECONDS    open-ended: after the replay, fuzzes each target
#                                 for SECONDS with a random seed, growing the
#                                 corpus kept in build/fuzz/corpus/
set -eu
cd "$(dirname "$0")/.."
root=$PWD
# Globs expand in the same order on every machine.
export LC_ALL=C
seconds=${1:-}
case $seconds in
  '') ;;
  *[!0-9]* | 0) echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2 ;;
esac
# The fixed run's seed (each target's number of runs is at the end).
seed=1
# A fixed run must not depend on where things lie in memory. Some branches
# of the instrumented code do (one input covers an edge more or less from
# one process to the next), so address-space randomization is switched off;
# and the comparison operands libFuzzer keeps to mutate with include stack
# addresses, which move with the environment's size, so the fixed run does
# without them (-use_cmp=0).
norandom="setarch $(uname -m) -R"
if [ -z "$seconds" ] && ! $norandom true 2>/dev/null; then
  echo "fuzz: address-space randomization cannot be switched off here ($norandom), so" \
    "the coverage figures may differ a little from run to run" >&2
  norandom=""
fi

sh scripts/install-deps.sh fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=$root/build/fuzz
crashes=$build/crashes
mkdir -p "$crashes"
failed=""

# report_failure TARGET LOG WHAT: the log's end, what failed, how to replay.
report_failure() {
  tail -n 40 "$2" >&2
  echo "fuzz_$1: $3 (log: $2). Replay the input with:" >&2
  sed -n "s|^artifact_prefix=.*; Test unit written to \(.*\)|  $build/fuzz/fuzz_$1 \1|p" "$2" >&2
  failed="$failed $1"
}

# fuzz TARGET GROUP RUNS SEEDS OPTIONS: GROUP names the folders of
# fuzz/corpus and fuzz/regressions the target shares with others.
fuzz() {
  target=$1 group=$2 runs=$3 seeds=$4 options=$5
  binary=$build/fuzz/fuzz_$target
  log=$build/fuzz_$target.log
  set --
  for input in $seeds "$root"/fuzz/regressions/"$group"/* "$root"/fuzz/corpus/"$group"/*; do
    if [ -f "$input" ]; then set -- "$@" "$input"; fi
  done
  committed=$(IFS=,; echo "$*")

  # Each committed input once: a seed or a regression that fails is named
  # as such, before any new input is made.
  replay_log=$build/fuzz_$target.replay.log
  if ! "$binary" $options -timeout=10 "$@" >"$replay_log" 2>&1; then
    tail -n 40 "$replay_log" >&2
    echo "fuzz_$target: a committed input fails: $(sed -n 's/^Running: //p' "$replay_log" | tail -n 1)" \
      "(log: $replay_log)" >&2
    failed="$failed $target"
    return
  fi

  if [ -z "$seconds" ]; then
    # Only the committed inputs, given as a list (not a folder, whose order
    # the file system chooses), and nothing written back: with the seed and
    # the runs fixed, every run makes the same inputs.
    started=$(date +%s)
    if $norandom "$binary" $options -seed="$seed" -runs="$runs" -use_cmp=0 -timeout=10 -seed_inputs="$committed" \
        -artifact_prefix="$crashes/$target-" >"$log" 2>&1; then
      done_line=$(sed -n 's/^#[0-9]*[[:space:]]*DONE[[:space:]]*\(cov: [0-9]* ft: [0-9]* corp: [0-9]*\).*/\1/p' "$log")
      echo "fuzz_$target: $runs runs from seed $seed in $(( $(date +%s) - started )) s without a crash ($done_line)"
    else
      report_failure "$target" "$log" "failed at seed $seed"
    fi
  else
    # A corpus kept between runs in this build folder, grown from the
    # committed inputs; libFuzzer picks the seed and prints it in the log.
    corpus=$build/corpus/$target
    mkdir -p "$corpus"
    cp "$@" "$corpus/"
    if "$binary" $options -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$crashes/$target-" "$corpus" >"$log" 2>&1; then
      done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
      echo "fuzz_$target: $done_runs runs in $seconds s without a crash ($(ls "$corpus" | wc -l) inputs in $corpus)"
    else
      report_failure "$target" "$log" "failed ($(sed -n 's/^INFO: Seed: /seed /p' "$log"))"
    fi
  fi
}

image_seeds="$root/examples/TROVIK.HEX $root/tests/data/default_output.hex"
fuzz hex_image image 25000 "$image_seeds" "-max_len=8192"
fuzz settings_file settings 50000 "" "-max_len=4096 -dict=$root/fuzz/settings.dict"
fuzz decode image 15000 "$image_seeds" "-max_len=8192"

if [ -n "$failed" ]; then
  echo "fuzz: failed:$failed" >&2
  exit 1
fi
