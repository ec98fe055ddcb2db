#!/usr/bin/env bash
# A large paste into the desktop app on a headless Wayland compositor (sway):
# wayland_paste.mjs says what is measured and against what.
#
#   wayland_paste_bench.sh BUILD_DIR     PASTE_MB=20,100 RUNS=3 by default
#
# sway refuses to run as root, so a root caller runs the bench as an
# unprivileged user (created when missing) with a runtime folder of its own.
set -uo pipefail
BENCH_USER=quorvix-test

if [ -z "${QUORVIX_WAYLAND_BENCH_INNER:-}" ]; then
  BUILD=$(cd "${1:-build}" && pwd)
  ROOT=$(cd "$(dirname "$0")/.." && pwd)
  source "$ROOT/bench/timing.sh"  # skip_without
  skip_without wayland_paste_bench sway wtype wl-copy wl-paste dbus-run-session node
  [ -x "$BUILD/src/shell/quorvix" ] || { echo "wayland_paste_bench: the app is not built" >&2; exit 1; }
  source "$ROOT/tests/shell/wayland_session.sh"
  unprivileged_work "$BENCH_USER" bin || exit 1
  # The bench and the programs run from copies the user can reach.
  cp "$0" "$ROOT/bench/wayland_paste.mjs" "$ROOT/bench/big_json.mjs" "$ROOT/bench/enter_holds.mjs" \
    "$ROOT/tests/shell/wayland_session.sh" \
    "$BUILD/src/shell/quorvix" "$BUILD/src/cli/qx" "$WORK/bin/"
  [ "$(id -u)" -eq 0 ] && chown -R "$BENCH_USER:" "$WORK"
  "${as_user[@]}" env -i PATH="$PATH" LANG=C.UTF-8 HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/runtime" \
    WORK="$WORK" QUORVIX_WAYLAND_BENCH_INNER=1 PASTE_MB="${PASTE_MB:-20,100}" RUNS="${RUNS:-3}" \
    dbus-run-session -- bash "$WORK/bin/$(basename "$0")"
  status=$?
  rm -rf "$WORK"
  exit $status
fi

source "$WORK/bin/wayland_session.sh"
SWAY=""
trap '[ -n "$SWAY" ] && kill "$SWAY" 2>/dev/null' EXIT
start_sway || { echo "wayland_paste_bench: sway did not start" >&2; cat "$WORK/sway.log" >&2; exit 1; }
node "$WORK/bin/wayland_paste.mjs" "$WORK/bin"
