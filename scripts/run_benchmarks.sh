#!/usr/bin/env bash
# Runs every benchmark of a build once, briefly, so that a broken one fails the run: a crash,
# an exit code other than 0, or an error the benchmark reports itself (a wrong result, a
# missed size target), which Google Benchmark shows but does not turn into an exit code.
# The times are printed, not judged: they are read off a full run.
#   scripts/run_benchmarks.sh BUILD
# BUILD is a build folder with the benchmarks (build/bench/bench_*). Each runs in a scratch
# folder of its own.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

programs=()
for program in "$build"/bench/bench_*; do
    [ -f "$program" ] && [ -x "$program" ] && programs+=("$program")
done
if [ ${#programs[@]} -eq 0 ]; then
    echo "no benchmarks in $build/bench" >&2
    exit 2
fi

failed=()
for program in "${programs[@]}"; do
    name=$(basename "$program")
    mkdir "$work/$name"
    # Google Benchmark 1.7 (Debian 12) takes the minimum time as plain seconds.
    if ! (cd "$work/$name" && "$program" --benchmark_min_time=0.01 \
        --benchmark_out="$work/$name.json" --benchmark_out_format=json) ||
        grep -q '"error_occurred": true' "$work/$name.json"; then
        failed+=("$name")
    fi
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "benchmarks failed: ${failed[*]}" >&2
    exit 1
fi
