#!/bin/sh
# The page in Debian's chromium (headless), paced at 1x on the demo's menu: the share of one
# core its renderer and all of chromium use, and the JavaScript and WebAssembly time of each
# animation frame (tests/web/page_bench.js). The figures are printed, not judged.
# Usage: bench/web_page.sh [WEB_BUILD_DIR]   (default build-web; its web/ folder is the page)
# KELVARON_BENCH_SECONDS sets how long it measures (default 10).
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
page=$(cd "${1:-$top/build-web}/web" && pwd)
cd "$top/tests/web"
[ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund >/dev/null
KELVARON_WEB_BUILD=$page exec node page_bench.js
