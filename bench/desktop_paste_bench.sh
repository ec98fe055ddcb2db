#!/usr/bin/env bash
# A large paste into the desktop app on a virtual display (desktop_paste.mjs
# says what is measured and against what).
#
#   desktop_paste_bench.sh BUILD_DIR     PASTE_MB=20,100 RUNS=3 by default
set -uo pipefail
BUILD=$(cd "${1:-build}" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

source "$ROOT/bench/timing.sh"  # skip_without, on_virtual_display
skip_without desktop_paste_bench xvfb-run dbus-run-session xdotool xclip node
[ -x "$BUILD/src/shell/quorvix" ] || { echo "desktop_paste_bench: the app is not built" >&2; exit 1; }
on_virtual_display "$0" "$@"

exec node "$ROOT/bench/desktop_paste.mjs" "$BUILD"
