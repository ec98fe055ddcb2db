#!/usr/bin/env bash
# A large paste into the desktop app on a virtual display (desktop_paste.mjs
# says what is measured and against what).
#
#   desktop_paste_bench.sh BUILD_DIR     PASTE_MB=20,100 RUNS=3 by default
set -uo pipefail
source "$(dirname "$0")/timing.sh"  # node_desktop_bench
node_desktop_bench desktop_paste_bench desktop_paste.mjs "$(cd "${1:-build}" && pwd)"
