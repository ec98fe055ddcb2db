#!/usr/bin/env bash
# Actions on large results in the desktop app on a virtual display
# (window_actions.mjs says what is measured).
#
#   window_actions_bench.sh BUILD_DIR     ACTIONS_MB=10, ACTIONS_ONLY=REGEX
set -uo pipefail
source "$(dirname "$0")/timing.sh"  # node_desktop_bench
node_desktop_bench window_actions_bench window_actions.mjs "$(cd "${1:-build}" && pwd)"
