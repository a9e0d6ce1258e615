#!/bin/sh
# The headless demo tour, unpaced: every page of our demo disk three times (the keys of its
# menu, each page's own wait, Esc back to the menu), then ten emulated minutes at the menu's
# keyboard poll. Prints the best wall time of five runs of each, and of a run that only starts
# and shuts down, which the others include.
# Usage: bench/demo_tour.sh [BUILD_DIR]   (the build must have tools/kelvaron-headless and
# the firmware)
set -eu

build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for file in iip.img dsk.img ser.img; do cp "$build/firmware/$file" "$work/"; done
cp "$build/firmware/demo.dsk" "$work/AADisk6.dsk"

{
    echo "wait 12000"
    for round in 1 2 3; do
        for page in 1 2 3 4 5 6 7 8; do
            echo "key $page"
            case $page in
            3) echo "wait 600" ;;
            6) echo "wait 2500" ;;
            7) echo "type HELLO, WORLD" && echo "wait 100" ;;
            8) echo "wait 200" ;;
            *) echo "wait 100" ;;
            esac
            echo "key ESC"
            echo "wait 300"
        done
    done
    echo "quit"
} >"$work/tour.txt"
printf 'wait 12000\nwait 600000\nquit\n' >"$work/idle.txt"
echo "quit" >"$work/start.txt"

# best SCRIPT: the shortest of five runs' wall times, in microseconds.
best() {
    shortest=
    for attempt in 1 2 3 4 5; do
        start=$(date +%s%N)
        (cd "$work" && "$build/tools/kelvaron-headless" --script "$1" I >/dev/null 2>&1)
        end=$(date +%s%N)
        took=$(((end - start) / 1000))
        if [ -z "$shortest" ] || [ "$took" -lt "$shortest" ]; then shortest=$took; fi
    done
    echo "$shortest"
}
start_up=$(best start.txt)
tour=$(best tour.txt)
idle=$(best idle.txt)
echo "start-up and shutdown alone: $start_up us"
echo "demo tour, every page three times: $tour us ($((tour - start_up)) us beyond the start-up)"
echo "ten emulated minutes at the menu: $idle us ($((idle - start_up)) us beyond the start-up)"
