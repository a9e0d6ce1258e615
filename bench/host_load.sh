#!/bin/sh
# The desktop host under Xvfb with the Apple idle in a keyboard loop (the host tests' ROM):
# the share of one core it uses paced at the default speed, and how fast it runs unpaced.
# Usage: bench/host_load.sh [BUILD_DIR]   (the build must have tools/kelvaron and the ROM)
set -eu

build=$(cd "${1:-build}" && pwd)
program=$build/tools/kelvaron
rom=$build/tests/host_test_rom.bin
measure_seconds=10
# The banner stands for ten seconds before the Apple starts.
banner_seconds=12

work=$(mktemp -d)
display=:$((70 + $$ % 200))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
cp "$rom" "$work/iip.img"
head -c 256 /dev/zero >"$work/dsk.img"
head -c 2048 /dev/zero >"$work/ser.img"
sleep 1

# CPU time of a process in clock ticks: user + system.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# run SPEED: starts the emulator, lets the banner pass, measures, quits with SIGTERM.
run() {
    (cd "$work" && DISPLAY=$display SDL_AUDIODRIVER=dummy KELVARON_SPEED=$1 KELVARON_STATS=1 \
        exec "$program" I >/dev/null 2>"$work/stats") &
    pid=$!
    sleep "$banner_seconds"
    before=$(cpu_ticks $pid)
    sleep "$measure_seconds"
    after=$(cpu_ticks $pid)
    kill -TERM $pid
    wait $pid || true
    core_percent=$(awk -v d=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s=$measure_seconds \
        'BEGIN { printf "%.1f", 100 * d / hz / s }')
    stats=$(grep emulated_cycles "$work/stats")
}

run 1
echo "paced (KELVARON_SPEED=1): ${core_percent}% of one core; $stats"
run max
mhz=$(echo "$stats" | sed 's/.*effective_mhz=\([0-9.]*\).*/\1/')
times=$(awk -v m="$mhz" 'BEGIN { printf "%.0f", m / 1.020484 }')
echo "unpaced (KELVARON_SPEED=max): ${times} times an Apple ][+; $stats"
