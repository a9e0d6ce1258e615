#!/usr/bin/env bash
# The layering check on a small tree of its own, built with the given CMake generator: the
# clean tree passes; each planted break (one or more per rule, odd spellings of the include
# line and a break inside a header among them) fails with its line; a fixed break and a
# removed source pass again; a folder never built is refused.
# Usage: check_layers_test.sh CHECK_SCRIPT CMAKE GENERATOR
set -euo pipefail
check=$1
cmake=$2
generator=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
build=$work/build
failures=0

put() { # FILE LINE...: a file of the tree with these lines, and its name, as GCC takes
    # headers of the same contents for one under #pragma once
    mkdir -p "$(dirname "$tree/$1")"
    printf '%s\n' "// $1" "${@:2}" >"$tree/$1"
}
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
build() {
    local output
    output=$("$cmake" --build "$build" 2>&1) || fail "the tree did not build: $output"
}
expect_pass() { # WHEN
    local output
    output=$("$check" "$build" "$tree" 2>&1) || fail "$1: the check failed: $output"
}

mkdir -p "$tree"
cat >"$tree/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.20)
project(mini CXX)
include_directories(src sdl/SDL2 emscripten/sysroot/include)
file(GLOB_RECURSE sources CONFIGURE_DEPENDS src/*.cpp tools/*.cpp)
add_library(mini STATIC ${sources})
EOF
# Stands in for the system's SDL, found the way pkg-config's flags find it.
put sdl/SDL2/SDL.h '#pragma once'
# Stands in for emscripten's system folder: its own header, and the C library beside it that
# every source sees.
put emscripten/sysroot/include/emscripten.h '#pragma once' '#include <emscripten/em_macros.h>'
put emscripten/sysroot/include/emscripten/em_macros.h '#pragma once'
put emscripten/sysroot/include/libc.h '#pragma once'
put src/bus/bus.h '#pragma once' '#include <libc.h>'
put src/bus/bus.cpp '#include "bus/bus.h"'
put src/cpu/cpu.h '#pragma once' '#include "bus/bus.h"'
put src/debug/debugger.h '#pragma once'
put src/cpu/cpu.cpp '#include "cpu/cpu.h"'
put src/machine/machine.h '#pragma once' '#include "bus/bus.h"' '#include "cpu/cpu.h"'
put src/machine/emulator.h '#pragma once'
put src/machine/machine.cpp '#include "machine/machine.h"' '#include "panels/panels.h"' \
    '#include "shell/shutdown.h"' '#include "display/display.h"'
put src/cards/card.cpp '#include "machine/machine.h"'
put src/display/display.h '#pragma once'
put src/display/display.cpp '#include "display/display.h"' '#include "machine/machine.h"'
put src/panels/panels.h '#pragma once'
put src/shell/shutdown.h '#pragma once'
put src/platform/platform.h '#pragma once'
put src/hosts/sdl/window.h '#pragma once' '#include "platform/platform.h"'
put src/hosts/sdl/window.cpp '#include "hosts/sdl/window.h"' '#include <SDL.h>' \
    '#include "machine/emulator.h"'
put src/hosts/web/page.cpp '#include "platform/platform.h"' '#include <emscripten.h>' \
    '#include "machine/emulator.h"'
put src/hosts/headless/host.cpp '#include "hosts/sdl/window.h"' '#include "machine/emulator.h"'
put tools/main.cpp '#include "hosts/sdl/window.h"' '#include "machine/machine.h"'

"$cmake" -S "$tree" -B "$build" -G "$generator" >/dev/null
if output=$("$check" "$build" "$tree" 2>&1) || [ $? -ne 2 ]; then
    fail "a folder never built: not refused: $output"
fi
build
expect_pass "the clean tree"

cpu="src/cpu/ sees src/cpu/ and src/bus/ only"
bus="src/bus/ sees src/bus/ only"
cards="src/cards/ and src/display/ never see src/shell/, src/panels/ or src/hosts/"
hosts="src/hosts/ sees src/machine/emulator.h, src/platform/ and src/hosts/ only"
sdl="SDL only in src/hosts/sdl/"
emscripten="emscripten only in src/hosts/web/"
# file | planted line | a line the check must print
cases=(
    "src/cpu/cpu.cpp|#include <display/display.h>|$cpu: src/cpu/cpu.cpp -> src/display/display.h"
    "src/cpu/cpu.cpp|#include \"machine/machine.h\"|$cpu: src/cpu/cpu.cpp -> src/machine/machine.h"
    "src/cpu/cpu.cpp|#include \"debug/debugger.h\"|$cpu: src/cpu/cpu.cpp -> src/debug/debugger.h"
    "src/bus/bus.cpp|#include \"../panels/panels.h\"|$bus: src/bus/bus.cpp -> src/panels/panels.h"
    "src/bus/bus.h|#include \"machine/machine.h\"|$bus: src/bus/bus.cpp -> src/machine/machine.h"
    "src/cards/card.cpp|# include \"shell/shutdown.h\"|$cards: src/cards/card.cpp -> src/shell/shutdown.h"
    "src/cards/card.cpp|#include \"panels/panels.h\"|$cards: src/cards/card.cpp -> src/panels/panels.h"
    "src/display/display.h|#include \"hosts/sdl/window.h\"|$cards: src/display/display.cpp -> src/hosts/sdl/window.h"
    "src/hosts/headless/host.cpp|#include \"machine/machine.h\"|$hosts: src/hosts/headless/host.cpp -> src/machine/machine.h"
    "src/hosts/sdl/window.h|#include \"../../cpu/cpu.h\"|$hosts: src/hosts/sdl/window.cpp -> src/cpu/cpu.h"
    "src/display/display.cpp|#include <SDL.h>|$sdl: src/display/display.cpp -> $tree/sdl/SDL2/SDL.h"
    "tools/main.cpp|#include <SDL.h>|$sdl: tools/main.cpp -> $tree/sdl/SDL2/SDL.h"
    "src/display/display.cpp|#include <emscripten.h>|$emscripten: src/display/display.cpp -> $tree/emscripten/sysroot/include/emscripten.h"
    "src/platform/platform.h|#include <emscripten/em_macros.h>|$emscripten: tools/main.cpp -> $tree/emscripten/sysroot/include/emscripten/em_macros.h"
)
for case in "${cases[@]}"; do
    IFS='|' read -r file line expected <<<"$case"
    cp "$tree/$file" "$work/original"
    echo "$line" >>"$tree/$file"
    build
    status=0
    output=$("$check" "$build" "$tree" 2>&1) || status=$?
    [ $status -eq 1 ] || fail "$line in $file: exit $status, not 1"
    grep -qxF "layering: $expected" <<<"$output" || fail "$line in $file: no \"$expected\" in: $output"
    cp "$work/original" "$tree/$file"
done
build
expect_pass "every break taken out again"

put src/cpu/gone.cpp '#include "shell/shutdown.h"'
build
rm "$tree/src/cpu/gone.cpp"
build
expect_pass "a removed source"

[ $failures -eq 0 ]
