#!/usr/bin/env bash
# The layering rules, checked on what the compiler says each object file was built from: the
# dependency log of a Ninja build folder (`ninja -t deps`) or the .d files of a Makefile build.
# Every spelling of an include counts, and so does every header brought in through another
# header: a rule holds for all that an object file sees, not only for its own include lines.
#
#   src/cpu/      sees src/cpu/ and src/bus/ only
#   src/bus/      sees src/bus/ only
#   src/cards/, src/display/  never see src/shell/, src/panels/ or src/hosts/
#   src/hosts/    sees src/machine/emulator.h, src/platform/ and src/hosts/ only
#   SDL's headers are seen only from src/hosts/sdl/ (this rule covers tools/, tests/, bench/ too)
#   emscripten's own headers (emscripten.h, emscripten/*.h) only from src/hosts/web/ (the same)
#
# Other headers outside src/ are not checked: the C and C++ libraries of emscripten's system
# folder are everyone's. A .d file written with -MMD leaves out headers found in the system
# folders, so there SDL and emscripten count only when reached through -I.
#
# Usage: scripts/check_layers.sh BUILD_DIR [SOURCE_DIR]   (after a build; SOURCE_DIR defaults
# to this repository). Prints "layering: RULE: SOURCE -> HEADER" for each break and exits 1 if
# there is one, 2 if the build folder holds no dependencies of src/.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: scripts/check_layers.sh BUILD_DIR [SOURCE_DIR]" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
top=$(cd "${2:-$(dirname "$0")/..}" && pwd)

# One record per object file, in the format of `ninja -t deps`: the object at the start of a
# line, then its dependencies indented, the source first.
records() {
    if [ -f "$build/build.ninja" ]; then
        ninja -C "$build" -t deps
    else
        # Make rules with their continuation lines joined; rules without prerequisites (the
        # phony ones of -MP) are no object's.
        find "$build" -name '*.d' -type f -exec cat {} + | awk '
            { line = line $0 }
            /\\$/ { sub(/\\$/, " ", line); next }
            {
                colon = index(line, ":")
                n = split(substr(line, colon + 1), deps, " ")
                if (colon > 0 && n > 0) {
                    print substr(line, 1, colon - 1) ":"
                    for (i = 1; i <= n; i++) print "    " deps[i]
                }
                line = ""
            }'
    fi
}

if ! violations=$(records | awk -v build="$build" -v top="$top" -v top_physical="$(cd "$top" && pwd -P)" '
    # An absolute path without "." or ".."; a relative one starts from the build folder.
    function canonical(path,    parts, kept, n, i, depth, out) {
        if (substr(path, 1, 1) != "/") path = build "/" path
        n = split(path, parts, "/")
        depth = 0
        for (i = 1; i <= n; i++) {
            if (parts[i] == "" || parts[i] == ".") continue
            if (parts[i] == "..") { if (depth > 0) depth--; continue }
            kept[++depth] = parts[i]
        }
        out = ""
        for (i = 1; i <= depth; i++) out = out "/" kept[i]
        return out
    }
    # The path from the top of the tree, or "" outside it.
    function in_tree(path) {
        if (index(path, top "/") == 1) return substr(path, length(top) + 2)
        if (index(path, top_physical "/") == 1) return substr(path, length(top_physical) + 2)
        return ""
    }
    function under(path, folder) { return index(path, folder) == 1 }
    function report(rule, header) { print "layering: " rule ": " source " -> " header }

    /^[^ ]/ { source = ""; expect_source = 1; seen_sdl = 0; seen_emscripten = 0; next }
    !/^ / { next }
    expect_source {
        expect_source = 0
        path = canonical($1)
        # A record whose source is gone belongs to an object no longer built.
        if ((getline ignored < path) < 0) next
        close(path)
        source = in_tree(path)
        if (under(source, "src/")) checked_sources++
        next
    }
    source == "" { next }
    {
        path = canonical($1)
        header = in_tree(path)
        if (!under(header, "src/")) {
            # The first SDL header stands for the rest it brings in.
            if (path ~ /\/SDL2?\// && !under(source, "src/hosts/sdl/") && !seen_sdl++)
                report("SDL only in src/hosts/sdl/", path)
            # Likewise the first emscripten header: the C library lies in the same folder.
            if (path ~ /\/emscripten(\.h|\/[^\/]+)$/ && !under(source, "src/hosts/web/") &&
                !seen_emscripten++)
                report("emscripten only in src/hosts/web/", path)
            next
        }
        if (under(source, "src/cpu/")) {
            if (!under(header, "src/cpu/") && !under(header, "src/bus/"))
                report("src/cpu/ sees src/cpu/ and src/bus/ only", header)
        } else if (under(source, "src/bus/")) {
            if (!under(header, "src/bus/")) report("src/bus/ sees src/bus/ only", header)
        } else if (under(source, "src/cards/") || under(source, "src/display/")) {
            if (under(header, "src/shell/") || under(header, "src/panels/") || under(header, "src/hosts/"))
                report("src/cards/ and src/display/ never see src/shell/, src/panels/ or src/hosts/", header)
        } else if (under(source, "src/hosts/")) {
            if (header != "src/machine/emulator.h" && !under(header, "src/platform/") && !under(header, "src/hosts/"))
                report("src/hosts/ sees src/machine/emulator.h, src/platform/ and src/hosts/ only", header)
        }
    }
    END {
        if (checked_sources == 0) {
            print "layering: no dependencies of src/ in " build ": build it first" > "/dev/stderr"
            exit 2
        }
    }' | sort -u); then
    exit 2
fi
[ -z "$violations" ] && exit 0
echo "$violations" >&2
exit 1
