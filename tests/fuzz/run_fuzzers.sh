#!/usr/bin/env bash
# Replays the seed corpus of every fuzz target, then fuzzes all of them at
# once for SECONDS each, starting from their seeds. New inputs go to a
# scratch folder; the input of a failure is kept in BUILD/fuzz-failures/.
# Ends with the runs and runs per second of each target.
#
# Usage: run_fuzzers.sh BUILD SECONDS
set -euo pipefail
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
targets=(coefficient_file_fuzz leaf_table_fuzz measured_spectrum_fuzz dialog_number_fuzz file_name_fuzz
         contents_table_fuzz)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=$build/fuzz-failures
mkdir -p "$failures"

for target in "${targets[@]}"; do
    if ! "$build/tests/fuzz/$target" "$here/corpus/$target"/* >"$scratch/$target.replay" 2>&1; then
        cat "$scratch/$target.replay"
        echo "run_fuzzers: $target fails on its seed corpus"
        exit 1
    fi
done
echo "run_fuzzers: the seed corpus of ${#targets[@]} targets replays cleanly"

# Long enough lines and words to pass the readers' limits.
max_len() { case $1 in dialog_number_fuzz|file_name_fuzz) echo 4096 ;; *) echo 40000 ;; esac; }
pids=()
for target in "${targets[@]}"; do
    mkdir "$scratch/$target"
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -max_len="$(max_len "$target")" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$failures/$target-" "$scratch/$target" "$here/corpus/$target" \
        >"$scratch/$target.log" 2>&1 &
    pids+=($!)
done
status=0
for k in "${!targets[@]}"; do
    target=${targets[$k]}
    if ! wait "${pids[$k]}"; then
        status=1
        tail -n 40 "$scratch/$target.log"
        echo "run_fuzzers: $target FAILED; its input is in $failures"
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$target.log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$scratch/$target.log")
    echo "run_fuzzers: $target: ${runs:-?} runs in ${seconds} s, ${rate:-?} runs/s"
done
exit $status
