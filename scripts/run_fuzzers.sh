#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time on its corpus and fails on any
# finding (a crash, a sanitizer report, a leak, a hang, running out of memory).
#   scripts/run_fuzzers.sh BUILD [SECONDS] [JOBS]
# BUILD is a build folder configured with -DKELVARON_FUZZ=ON; SECONDS (default 60) is each
# target's time; JOBS (default the number of processors) targets run side by side. The
# corpus in fuzz/corpus/NAME is the start and stays untouched; what a run finds goes to
# BUILD/fuzz-runs/NAME. Prints one line per target: executions per second, the coverage
# (cov: edges, ft: features) and the corpus size at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
seconds=${2:-60}
jobs=${3:-$(nproc)}

# name and the longest input worth trying
targets=(
    "track_decode 14000"
    "disk_image 240000"
    "keyboard 4096"
    "processor 65536"
    "script 4096"
    "single_step_vectors 8192"
    "panels 4096"
    "save_state 1024"
)

run_target() { # run_target NAME MAX_LEN
    local name=$1 max_len=$2
    local work=$build/fuzz-runs/$name
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/artifacts"
    local dict=()
    [ -f "$top/fuzz/dictionaries/$name.dict" ] && dict=("-dict=$top/fuzz/dictionaries/$name.dict")
    local status=0
    "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 \
        -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
        "${dict[@]}" "$work/corpus" "$top/fuzz/corpus/$name" >"$work/log" 2>&1 || status=$?
    local done_line
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/log" | tail -1 || true)
    if [ "$status" -ne 0 ] || [ -z "$done_line" ]; then
        echo "fuzz_$name: FINDING (exit code $status), see $work/log and $work/artifacts" >&2
        tail -40 "$work/log" >&2
        return 1
    fi
    local execs cov ft corp
    execs=$(sed -E 's/.*exec\/s: ([0-9]+).*/\1/' <<<"$done_line")
    cov=$(sed -E 's/.*cov: ([0-9]+).*/\1/' <<<"$done_line")
    ft=$(sed -E 's/.*ft: ([0-9]+).*/\1/' <<<"$done_line")
    corp=$(sed -E 's/.*corp: ([0-9]+).*/\1/' <<<"$done_line")
    printf 'fuzz_%-20s %6s exec/s  cov %5s  ft %6s  corpus %5s  (%ss)\n' \
        "$name" "$execs" "$cov" "$ft" "$corp" "$seconds"
}

failed=0
running=0
for entry in "${targets[@]}"; do
    read -r name max_len <<<"$entry"
    run_target "$name" "$max_len" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=1
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
done
exit "$failed"
