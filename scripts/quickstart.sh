#!/usr/bin/env bash
# The two Quick start commands of the README:
#   scripts/quickstart.sh run    installs the Debian packages, builds, and starts kelvaron on
#                                our own firmware and demo disk, in the folder it is run from
#   scripts/quickstart.sh test   installs the Debian packages, builds, and runs every test
#                                (a normal build with the layering check on its dependencies
#                                and every benchmark once, briefly, the web build with the
#                                same check and its tests in node and chromium, then
#                                AddressSanitizer + UndefinedBehaviorSanitizer, then
#                                ThreadSanitizer), then every
#                                fuzz target for a minute (clang, libFuzzer, AddressSanitizer +
#                                UndefinedBehaviorSanitizer)
#   scripts/quickstart.sh web    installs the Debian packages, builds the native tools and the
#                                web build (emscripten), and serves the page at
#                                http://127.0.0.1:8080/ until stopped (Ctrl+C)
set -euo pipefail
start=$(pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
# JOBS=N sets the build jobs of both commands (default: the processor count).
jobs=${JOBS:-$(nproc)}

# Installed, or provided by an installed package (NodeSource's nodejs provides npm).
present() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed" && return
    local provided
    provided=$(dpkg-query -W -f='${Status}\t${Provides}\n' 2>/dev/null |
        grep "^install ok installed" | cut -f2 | tr ',' '\n' | sed 's/^ *//; s/ .*//')
    grep -qx "$1" <<<"$provided"
}

install_packages() {
    mapfile -t packages < scripts/debian-packages.txt
    local missing=()
    for p in "${packages[@]}"; do
        present "$p" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

build() { # build DIR [cmake options...]
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

# The page's module: emscripten builds the core; the font converter and disk maker come from
# the native build.
build_web() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j "$jobs" --target make_cp437_font make_disk
    # emscripten's tools find Debian's JavaScript modules (acorn) there.
    NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
        -DKELVARON_WEB=ON -DKELVARON_HOST_TOOLS="$top/build" >/dev/null
    NODE_PATH=/usr/share/nodejs cmake --build build-web -j "$jobs"
}

case "${1:-}" in
run)
    install_packages
    # Only what runs: the emulator and its run folder, not the tests and benchmarks.
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j "$jobs" --target kelvaron run-folder
    cd "$start"
    KELVARON_ROMS="$top/build/run" KELVARON_DISK1="$top/build/run/AADisk6.dsk" \
        exec "$top/build/tools/kelvaron" I
    ;;
test)
    install_packages
    build build
    scripts/check_layers.sh build
    ctest --test-dir build --output-on-failure -j "$jobs"
    scripts/run_benchmarks.sh build
    # The page: the layers of what its module was built from, its module in node and the page
    # in Debian's chromium (npm packages from the lock file).
    build_web
    scripts/check_layers.sh build-web
    (cd tests/web && npm ci --no-audit --no-fund && KELVARON_WEB_BUILD="$top/build-web/web" npm test)
    build build-asan -DKELVARON_SANITIZE=ON -DKELVARON_BENCH=OFF
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
    build build-tsan -DKELVARON_TSAN=ON -DKELVARON_BENCH=OFF
    # Every test, the window tests included; reports from Mesa's own renderer on the virtual
    # display are suppressed, ours are not.
    TSAN_OPTIONS="suppressions=$top/tests/tsan-mesa.supp" \
        ctest --test-dir build-tsan --output-on-failure -j "$jobs"
    # The fuzz targets alone (no programs, no tests), built with clang for libFuzzer.
    cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release -DKELVARON_FUZZ=ON \
        -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
    cmake --build build-fuzz -j "$jobs" --target fuzz_targets
    scripts/run_fuzzers.sh build-fuzz 60 "$jobs"
    ;;
web)
    install_packages
    build_web
    echo "Kelvaron in the browser: http://127.0.0.1:8080/ (Ctrl+C stops the server)"
    exec python3 -m http.server 8080 --bind 127.0.0.1 --directory build-web/web
    ;;
*)
    echo "usage: scripts/quickstart.sh run|test|web" >&2
    exit 2
    ;;
esac
