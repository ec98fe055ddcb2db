#!/usr/bin/env bash
# The desktop app on a virtual display, next to a peer measured in the same
# run: the least a GTK program with a WebKit view and a key grab can be
# (bench/desktop_peer.c, built here).
#
#   first frame  process start -> the first frame of the page on screen
#                (the app logs it; the peer prints it; both from a
#                requestAnimationFrame after the page loaded)
#   shortcut     Super+Shift+Space sent -> the hidden window mapped and
#                holding the focus (FocusIn seen by a watcher)
#   memory       proportional set size of the process and every process it
#                started (WebKit's web and network processes), idle
#
#   desktop_bench.sh BUILD_DIR      RUNS=5 by default
set -uo pipefail
BUILD=$(cd "${1:-build}" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)
QUORVIX=$BUILD/src/shell/quorvix
PEER=$BUILD/bench/desktop_peer
RUNS=${RUNS:-5}

if [ -z "${QUORVIX_DESKTOP_BENCH_INNER:-}" ]; then
  for tool in xvfb-run dbus-run-session xdotool xev xwininfo pkg-config cc; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "desktop_bench: skipped, $tool is not installed"
      exit 0
    fi
  done
  [ -x "$QUORVIX" ] || { echo "desktop_bench: $QUORVIX is not built" >&2; exit 1; }
  mkdir -p "$(dirname "$PEER")"
  if [ ! -x "$PEER" ] || [ "$ROOT/bench/desktop_peer.c" -nt "$PEER" ]; then
    # shellcheck disable=SC2046
    cc -O2 -o "$PEER" "$ROOT/bench/desktop_peer.c" \
      $(pkg-config --cflags --libs webkit2gtk-4.1 keybinder-3.0) || exit 1
  fi
  export QUORVIX_DESKTOP_BENCH_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- "$0" "$@"
fi

source "$ROOT/bench/timing.sh"  # median
WORK=$(mktemp -d)
APP=""
cleanup() {
  [ -n "$APP" ] && kill "$APP" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
export NO_AT_BRIDGE=1  # the same for both: no accessibility bus to start
unset XDG_DATA_HOME XDG_STATE_HOME WAYLAND_DISPLAY
now_ns() { date +%s%N; }

# start NAME LINE PROGRAM...: starts PROGRAM with a fresh home, returns once
# its standard output shows LINE; leaves the pid in $APP and the time from
# start to that line in $first_ms.
start() {
  local name=$1 line=$2
  shift 2
  export HOME=$WORK/home-$name
  rm -rf "$HOME"
  mkdir -p "$HOME/.local/share/ai.quorvix.mac"
  printf '{\n  "onboarded": true\n}' >"$HOME/.local/share/ai.quorvix.mac/quorvix.json"
  rm -f "$WORK/seen"
  local started
  started=$(now_ns)
  # The reader blocks on the pipe: no polling competes with the program.
  "$@" 2>/dev/null | while IFS= read -r out; do
    case $out in *"$line"*) now_ns >"$WORK/seen.tmp" && mv "$WORK/seen.tmp" "$WORK/seen" ;; esac
  done &
  APP=""
  for _ in $(seq 1 400); do
    [ -z "$APP" ] && APP=$(pgrep -n -f "^$1( |\$)")
    [ -s "$WORK/seen" ] && break
    sleep 0.025
  done
  [ -s "$WORK/seen" ] || { echo "desktop_bench: $name never showed '$line'" >&2; exit 1; }
  first_ms=$((($(cat "$WORK/seen") - started) / 1000000))
}

stop() {
  kill "$APP" 2>/dev/null
  while kill -0 "$APP" 2>/dev/null; do sleep 0.02; done
  APP=""
  sleep 0.3
}

descendants() {
  local pid
  for pid in $(pgrep -P "$1"); do
    echo "$pid"
    descendants "$pid"
  done
}

# Proportional set size (shared pages split among their users) of $APP and
# every process below it, in MB; RSS too, for the record.
memory() {
  local pss=0 rss=0 pid kb
  for pid in "$APP" $(descendants "$APP"); do
    kb=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null)
    pss=$((pss + ${kb:-0}))
    kb=$(awk '/^Rss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null)
    rss=$((rss + ${kb:-0}))
  done
  pss_mb=$(awk -v k="$pss" 'BEGIN { printf "%.1f", k / 1024 }')
  rss_mb=$(awk -v k="$rss" 'BEGIN { printf "%.1f", k / 1024 }')
}

visible_window() {
  local id
  for id in $(xdotool search --name "^$1\$" 2>/dev/null); do
    [ "$(xwininfo -id "$id" | awk '/Width:/ { print $2 }')" -gt 100 ] && echo "$id" && return
  done
}
is_viewable() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }

# shortcut_ms TITLE: hides and shows the window RUNS times with the
# shortcut; prints the median from the key press to the window's FocusIn.
shortcut_ms() {
  local win times n t0 t1
  win=$(visible_window "$1")
  times=$WORK/shortcut-$1
  : >"$times"
  xev -id "$win" -event focus 2>/dev/null | while IFS= read -r event; do
    case $event in FocusIn*) now_ns >>"$WORK/focus-$1" ;; esac
  done &
  local watcher=$!
  sleep 0.3
  for _ in $(seq "$RUNS"); do
    xdotool key super+shift+space
    for _ in $(seq 1 200); do is_viewable "$win" || break; sleep 0.01; done
    sleep 0.2
    n=$(cat "$WORK/focus-$1" 2>/dev/null | wc -l)
    t0=$(now_ns)
    xdotool key super+shift+space
    for _ in $(seq 1 500); do
      [ "$(cat "$WORK/focus-$1" 2>/dev/null | wc -l)" -gt "$n" ] && break
      sleep 0.002
    done
    t1=$(tail -n 1 "$WORK/focus-$1")
    echo $(((t1 - t0) / 1000000)) >>"$times"
    sleep 0.2
  done
  pkill -f "^xev -id $win " 2>/dev/null
  kill "$watcher" 2>/dev/null
  median <"$times"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf (b > 0 ? "%.2f" : "-"), a / b }'; }

app_first=() peer_first=() app_pss=() peer_pss=() app_rss=() peer_rss=()
for _ in $(seq "$RUNS"); do
  start quorvix "Launcher page drawn" "$QUORVIX"
  app_first+=("$first_ms")
  sleep 3
  memory
  app_pss+=("$pss_mb") app_rss+=("$rss_mb")
  stop
  start peer "drawn" "$PEER" "<Super><Shift>space"
  peer_first+=("$first_ms")
  sleep 3
  memory
  peer_pss+=("$pss_mb") peer_rss+=("$rss_mb")
  stop
done

start quorvix "Launcher page drawn" "$QUORVIX"
sleep 1
app_shortcut=$(shortcut_ms Quorvix)
stop
start peer "drawn" "$PEER" "<Super><Shift>space"
sleep 1
peer_shortcut=$(shortcut_ms Peer)
stop

m() { printf '%s\n' "$@" | median; }
af=$(m "${app_first[@]}") pf=$(m "${peer_first[@]}")
ap=$(m "${app_pss[@]}") pp=$(m "${peer_pss[@]}")
ar=$(m "${app_rss[@]}") pr=$(m "${peer_rss[@]}")
echo "desktop app against a bare GTK + WebKit window, medians of $RUNS runs"
printf '  %-28s %9s %9s %7s %s\n' "" quorvix peer ratio target
printf '  %-28s %6s ms %6s ms %7s %s\n' "start to first frame" "$af" "$pf" "$(ratio "$af" "$pf")" "< 400 ms"
printf '  %-28s %6s ms %6s ms %7s %s\n' "shortcut to focused window" "$app_shortcut" \
  "$peer_shortcut" "$(ratio "$app_shortcut" "$peer_shortcut")" "< 50 ms"
printf '  %-28s %6s MB %6s MB %7s %s\n' "idle memory (PSS, all procs)" "$ap" "$pp" \
  "$(ratio "$ap" "$pp")" "< 150 MB"
printf '  %-28s %6s MB %6s MB %7s\n' "idle memory (RSS, all procs)" "$ar" "$pr" "$(ratio "$ar" "$pr")"
