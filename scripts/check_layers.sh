#!/usr/bin/env bash
# The layering rules, read off the #include lines: the processor and the bus include nothing
# of the panels, display, shell, cards or hosts (the processor not even the machine), and
# only the desktop host includes SDL.
set -uo pipefail
cd "$(dirname "$0")/.."
status=0
check() { # description, grep pattern, files...
    local what=$1 pattern=$2
    shift 2
    local found
    found=$(grep -nE "$pattern" "$@" 2>/dev/null)
    if [ -n "$found" ]; then
        echo "layering: $what" >&2
        echo "$found" >&2
        status=1
    fi
}
check "src/cpu and src/bus include panels, display, shell, cards or hosts" \
    '^#include "(panels|display|shell|cards|hosts)/' $(find src/cpu src/bus -name '*.h' -o -name '*.cpp')
check "src/cpu includes the machine" '^#include "machine/' $(find src/cpu -name '*.h' -o -name '*.cpp')
check "SDL included outside src/hosts/sdl" '^#include [<"]SDL' \
    $(find src tools bench tests -name '*.h' -o -name '*.cpp' | grep -v '^src/hosts/sdl/')
exit $status
