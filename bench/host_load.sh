#!/bin/sh
# The desktop host under Xvfb: the share of one core it uses, paced at the default speed,
# with the demo's menu waiting for a key and with a program that rewrites the
# high-resolution page flat out; and how fast it runs unpaced, idle in a keyboard loop.
# Usage: bench/host_load.sh [BUILD_DIR]   (the build must have tools/kelvaron, the firmware
# and demo disk, the host tests' ROM and bench/hires_writer_rom.bin)
set -eu

build=$(cd "${1:-build}" && pwd)
program=$build/tools/kelvaron
measure_seconds=10
# The banner stands for ten seconds before the Apple starts; the demo then boots.
banner_seconds=12
boot_seconds=4

work=$(mktemp -d)
display=:$((70 + $$ % 200))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1

# The run folder: our firmware and demo disk, or a system ROM of its own with empty card ROMs.
use_demo() {
    rm -f "$work"/*
    for file in iip.img dsk.img ser.img; do cp "$build/firmware/$file" "$work/"; done
    cp "$build/firmware/demo.dsk" "$work/AADisk6.dsk"
}
use_rom() {
    rm -f "$work"/*
    cp "$1" "$work/iip.img"
    head -c 256 /dev/zero >"$work/dsk.img"
    head -c 2048 /dev/zero >"$work/ser.img"
}

# CPU time of a process in clock ticks: user + system.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# run SPEED WAIT: starts the emulator, waits WAIT seconds, measures, quits with SIGTERM.
run() {
    (cd "$work" && DISPLAY=$display SDL_AUDIODRIVER=dummy KELVARON_SPEED=$1 KELVARON_STATS=1 \
        exec "$program" I >/dev/null 2>"$work/stats") &
    pid=$!
    sleep "$2"
    before=$(cpu_ticks $pid)
    sleep "$measure_seconds"
    after=$(cpu_ticks $pid)
    kill -TERM $pid
    wait $pid || true
    core_percent=$(awk -v d=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s=$measure_seconds \
        'BEGIN { printf "%.1f", 100 * d / hz / s }')
    stats=$(grep emulated_cycles "$work/stats")
}

use_demo
run 1 $((banner_seconds + boot_seconds))
echo "paced, the demo's menu: ${core_percent}% of one core; $stats"
use_rom "$build/bench/hires_writer_rom.bin"
run 1 $banner_seconds
echo "paced, high resolution rewritten flat out: ${core_percent}% of one core; $stats"
use_rom "$build/tests/host_test_rom.bin"
run max $banner_seconds
mhz=$(echo "$stats" | sed 's/.*effective_mhz=\([0-9.]*\).*/\1/')
times=$(awk -v m="$mhz" 'BEGIN { printf "%.0f", m / 1.020484 }')
echo "unpaced (KELVARON_SPEED=max): ${times} times an Apple ][+; $stats"
