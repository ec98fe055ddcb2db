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
#                started (WebKit's web and network processes), idle, and
#                where it goes (by process and by library)
#   key to rows  a word typed a key at a time: each keydown to the first
#                change of the suggestion rows (the peer: of a bare box's
#                echo drawn in the next frame), timed inside the page
#
#   desktop_bench.sh BUILD_DIR      RUNS=5 by default
set -uo pipefail
BUILD=$(cd "${1:-build}" && pwd)
ROOT=$(cd "$(dirname "$0")/.." && pwd)
QUORVIX=$BUILD/src/shell/quorvix
PEER=$BUILD/bench/desktop_peer
RUNS=${RUNS:-5}

source "$ROOT/bench/timing.sh"  # median, skip_without, on_virtual_display
skip_without desktop_bench xvfb-run dbus-run-session xdotool xev xwininfo pkg-config cc
[ -x "$QUORVIX" ] || { echo "desktop_bench: $QUORVIX is not built" >&2; exit 1; }
mkdir -p "$(dirname "$PEER")"
if [ ! -x "$PEER" ] || [ "$ROOT/bench/desktop_peer.c" -nt "$PEER" ]; then
  # shellcheck disable=SC2046
  cc -O2 -o "$PEER" "$ROOT/bench/desktop_peer.c" \
    $(pkg-config --cflags --libs webkit2gtk-4.1 keybinder-3.0) || exit 1
fi
on_virtual_display "$0" "$@"
WORK=$(mktemp -d)
APP=""
cleanup() {
  [ -n "$APP" ] && kill "$APP" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
export NO_AT_BRIDGE=1  # the same for both: no accessibility bus to start
unset XDG_DATA_HOME XDG_STATE_HOME WAYLAND_DISPLAY
# Bash's own clock: a `date` started for each reading would cost a process.
now_ns() { echo "$((${EPOCHREALTIME/./} * 1000))"; }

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

# Where the memory of $APP and every process below it goes: proportional
# set size by process and by what the pages belong to.
breakdown() {
  local pid
  for pid in "$APP" $(descendants "$APP"); do
    awk -v proc="$(cat "/proc/$pid/comm")" -v self="$QUORVIX" '
      /^[0-9a-f]+-[0-9a-f]+ / { file = $6 }
      /^Pss:/ {
        what = "other libraries and files"
        if (file == "" || file ~ /^\[/) what = "heap, stacks, anonymous"
        else if (file == self) what = "quorvix (its own code)"
        else if (file ~ /libwebkit2gtk|libjavascriptcoregtk/) what = "WebKit and its script engine"
        else if (file ~ /libLLVM|\/dri\/|libgallium|libEGL|libGL|libgbm|libglapi|libdrm/) what = "graphics driver (Mesa, LLVM)"
        else if (file ~ /libflite/) what = "speech voices WebKit links"
        else if (file ~ /libicu/) what = "ICU"
        else if (file ~ /libgtk|libgdk|libglib|libgio|libgobject|libcairo|libpango|libharfbuzz|libfreetype|libfontconfig/) what = "GTK, GLib and text drawing"
        kb[what] += $2
      }
      END { for (w in kb) printf "%s\t%s\t%d\n", proc, w, kb[w] }' "/proc/$pid/smaps" 2>/dev/null
  done | awk -F '\t' '
    { kb[$2, $1] += $3; total[$2] += $3; sum[$1] += $3; if (!($1 in seen)) { seen[$1] = 1; procs[++n] = $1 } }
    END {
      printf "%d\t  %-30s", 2147483647, "PSS in MB"
      for (i = 1; i <= n; i++) printf " %16s", procs[i]
      printf " %8s\n", "all"
      for (w in total) {
        printf "%d\t  %-30s", total[w], w
        for (i = 1; i <= n; i++) printf " %16.1f", kb[w, procs[i]] / 1024
        printf " %8.1f\n", total[w] / 1024
      }
      printf "0\t  %-30s", "all"
      for (i = 1; i <= n; i++) { printf " %16.1f", sum[procs[i]] / 1024; all += sum[procs[i]] }
      printf " %8.1f\n", all / 1024
    }' | sort -t "$(printf '\t')" -k1,1 -rn | cut -f2-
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
    # Waits before it looks: a probe that starts processes while the window
    # comes up would take a core from the program it times.
    sleep 0.5
    for _ in $(seq 1 50); do
      [ "$(cat "$WORK/focus-$1" 2>/dev/null | wc -l)" -gt "$n" ] && break
      sleep 0.05
    done
    t1=$(tail -n 1 "$WORK/focus-$1")
    echo $(((t1 - t0) / 1000000)) >>"$times"
    sleep 0.2
  done
  pkill -f "^xev -id $win " 2>/dev/null
  kill "$watcher" 2>/dev/null
  median <"$times"
}

# key_times TITLE LOG: types words into the focused window a key at a time,
# as a quick typist, clearing the box after each; the program writes a
# "Key to rows N ms" line to LOG for each key. Prints "P50 P99 COUNT".
key_times() {
  local title=$1 log=$2 win word
  win=$(visible_window "$title")
  xdotool windowfocus --sync "$win" 2>/dev/null
  sleep 0.5
  local before
  before=$(grep -c "Key to rows" "$log")
  for word in json jwt base epoch url hash color time curl yaml md sql cron diff uuid regex csv xml html gen; do
    xdotool type --delay 30 "$word"
    sleep 0.1
    xdotool key ctrl+l
    sleep 0.1
  done
  sleep 0.5
  grep -o 'Key to rows [0-9.]*' "$log" | tail -n +"$((before + 1))" | awk '{ print $4 }' |
    sort -g | awk '{ v[NR] = $1 } END {
      i50 = int(NR * 0.50 + 0.5); i99 = int(NR * 0.99 + 0.5)
      if (i50 < 1) i50 = 1; if (i99 < 1) i99 = 1
      printf "%s %s %d\n", v[i50], v[i99], NR }'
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
sleep 3
memory_breakdown=$(breakdown)
app_shortcut=$(shortcut_ms Quorvix)
stop
start peer "drawn" "$PEER" "<Super><Shift>space"
sleep 1
peer_shortcut=$(shortcut_ms Peer)
stop

# Key to rows: each program's output kept whole in a file.
QUORVIX_KEY_TIMES=1 "$QUORVIX" >"$WORK/keys-app.log" 2>/dev/null &
APP=$!
for _ in $(seq 1 400); do grep -q "Launcher page drawn" "$WORK/keys-app.log" && break; sleep 0.05; done
read -r app_key50 app_key99 app_keys <<<"$(key_times Quorvix "$WORK/keys-app.log")"
stop
"$PEER" >"$WORK/keys-peer.log" 2>/dev/null &
APP=$!
for _ in $(seq 1 400); do grep -q "drawn" "$WORK/keys-peer.log" && break; sleep 0.05; done
read -r peer_key50 peer_key99 peer_keys <<<"$(key_times Peer "$WORK/keys-peer.log")"
stop

m() { printf '%s\n' "$@" | median; }
af=$(m "${app_first[@]}") pf=$(m "${peer_first[@]}")
ap=$(m "${app_pss[@]}") pp=$(m "${peer_pss[@]}")
ar=$(m "${app_rss[@]}") pr=$(m "${peer_rss[@]}")
echo "desktop app against a bare GTK + WebKit window, medians of $RUNS runs"
printf '  %-28s %9s %9s %7s %s\n' "" quorvix peer ratio target
printf '  %-28s %6s ms %6s ms %7s %s\n' "start to first frame" "$af" "$pf" "$(ratio "$af" "$pf")" "<= the peer"
printf '  %-28s %6s ms %6s ms %7s %s\n' "shortcut to focused window" "$app_shortcut" \
  "$peer_shortcut" "$(ratio "$app_shortcut" "$peer_shortcut")" "<= 50 ms"
printf '  %-28s %6s MB %6s MB %7s %s\n' "idle memory (PSS, all procs)" "$ap" "$pp" \
  "$(ratio "$ap" "$pp")" "<= 130 MB"
printf '  %-28s %6s MB %6s MB %7s\n' "idle memory (RSS, all procs)" "$ar" "$pr" "$(ratio "$ar" "$pr")"
echo "key press to painted rows in WebKitGTK ($app_keys keys; the peer's box echoed $peer_keys)"
printf '  %-28s %6s ms %6s ms %7s %s\n' "p50" "$app_key50" "$peer_key50" "$(ratio "$app_key50" "$peer_key50")" \
  "within one frame (16.7 ms) of the peer"
printf '  %-28s %6s ms %6s ms %7s %s\n' "p99" "$app_key99" "$peer_key99" "$(ratio "$app_key99" "$peer_key99")" \
  "within one frame (16.7 ms) of the peer"
echo "where the app's memory goes (one run, idle):"
echo "$memory_breakdown"
