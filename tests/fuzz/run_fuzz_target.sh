#!/bin/sh
# run_fuzz_target.sh TARGET SEEDS WORK SECONDS [RANDOM_SEED]: runs a
# libFuzzer target for SECONDS from the seed corpus, new inputs going to
# WORK/corpus (never into the tree), findings to WORK/findings. RANDOM_SEED
# fixes the mutations libFuzzer makes, so that a run from the same corpus
# tries the same inputs in the same order; 0 (the default) lets it pick one
# (it prints which). Prints libFuzzer's last status line (executions,
# coverage) and, on a finding, one line saying where it is.
set -u
target=$1 seeds=$2 work=$3 seconds=$4 random_seed=${5:-0}
mkdir -p "$work/corpus" "$work/findings"
"$target" -max_total_time="$seconds" -seed="$random_seed" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/findings/" "$work/corpus" "$seeds" >"$work/log" 2>&1
status=$?
grep -E '^#[0-9]+[[:space:]]+DONE' "$work/log" | tail -n 1
grep -E '^stat::number_of_executed_units' "$work/log"
if [ $status -ne 0 ]; then
    echo "fuzz: $(basename "$target") found a fault (exit code $status); the input is in $work/findings, the log in $work/log." \
         "Keep the input in $seeds to make it a test case."
    tail -n 30 "$work/log"
fi
exit $status
