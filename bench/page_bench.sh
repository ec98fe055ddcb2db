#!/usr/bin/env bash
# The page in Chromium against quorvix --serve: key press to painted
# suggestions, a 20 MB result, scrolling. Needs /usr/bin/chromium and the
# page's node modules (./dev installs both).
set -euo pipefail
build=${1:-build}
here=$(dirname "$0")
if [ ! -x /usr/bin/chromium ] || [ ! -d "$here/../web/node_modules/playwright-core" ]; then
  echo "page_bench: needs /usr/bin/chromium and web/node_modules; skipped"
  exit 0
fi
node "$here/page_bench.mjs" "$build"
