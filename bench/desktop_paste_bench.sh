#!/usr/bin/env bash
# A large paste into the desktop app on a virtual display (desktop_paste.mjs
# says what is measured and against what).
#
#   desktop_paste_bench.sh BUILD_DIR     PASTE_MB=20,100 RUNS=3 by default
set -uo pipefail
BUILD=$(cd "${1:-build}" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${QUORVIX_DESKTOP_BENCH_INNER:-}" ]; then
  for tool in xvfb-run dbus-run-session xdotool xclip node; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "desktop_paste_bench: skipped, $tool is not installed"
      exit 0
    fi
  done
  [ -x "$BUILD/src/shell/quorvix" ] || { echo "desktop_paste_bench: the app is not built" >&2; exit 1; }
  export QUORVIX_DESKTOP_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$0" "$@" 2> >(grep -v 'dbus-daemon' >&2)
fi

exec node "$ROOT/bench/desktop_paste.mjs" "$BUILD"
