#!/usr/bin/env bash
# The desktop app idle on a virtual display: the share of one core it and
# every process it started use over a quiet span.
#   hidden  with the clipboard holding a large text (held by xclip) and, as
#           the baseline of the same run, a small one: the clipboard watcher
#           must cost nothing while the clipboard does not change, whatever
#           it holds;
#   shown   the window open and focused, nobody touching it: nothing on the
#           page may keep drawing (the caret's blink is all that should).
#
#   idle_bench.sh BUILD_DIR      SECONDS=30 (the span), MB=24 (the text)
set -uo pipefail
BUILD=$(cd "${1:-build}" && pwd)
QUORVIX=$BUILD/src/shell/quorvix
SECONDS_MEASURED=${SECONDS_MEASURED:-30}
MB=${MB:-24}
TARGET=0.2
SHOWN_TARGET=2

source "$(dirname "$0")/timing.sh"  # skip_without, on_virtual_display
skip_without idle_bench xvfb-run dbus-run-session xclip gdbus
[ -x "$QUORVIX" ] || { echo "idle_bench: $QUORVIX is not built" >&2; exit 1; }
on_virtual_display "$0" "$@"

WORK=$(mktemp -d)
APP=""
HOLDER=""
cleanup() {
  [ -n "$APP" ] && kill "$APP" 2>/dev/null
  [ -n "$HOLDER" ] && kill "$HOLDER" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
export NO_AT_BRIDGE=1
unset XDG_DATA_HOME XDG_STATE_HOME WAYLAND_DISPLAY
TICKS=$(getconf CLK_TCK)

# The process and everything below it.
family() {
  local pid=$1 child
  echo "$pid"
  for child in $(pgrep -P "$pid"); do family "$child"; done
}
ticks_of() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
# User and system time of the process, and of it with its family, in clock
# ticks: "SELF FAMILY".
cpu_ticks() {
  local total=0 pid
  for pid in $(family "$1"); do total=$((total + $(ticks_of "$pid"))); done
  echo "$(ticks_of "$1") $total"
}
share() {
  awk -v t="$1" -v hz="$TICKS" -v s="$SECONDS_MEASURED" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}

menu_ready() {
  gdbus call --session --dest ai.quorvix.mac \
    --object-path /org/ayatana/NotificationItem/ai_quorvix_mac/Menu \
    --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' >/dev/null 2>&1
}

# measure NAME FILE [OPTION]: the app started with OPTION (--hidden by
# default) and FILE's text on the clipboard; prints its share of a core
# over the span.
measure() {
  local name=$1 file=$2 option=${3:---hidden}
  # In the foreground (-quiet), so that it is the process we end; it keeps
  # the selection until then.
  xclip -quiet -selection clipboard -i "$file" >/dev/null 2>&1 &
  HOLDER=$!
  export HOME=$WORK/home-$name
  mkdir -p "$HOME/.local/share/ai.quorvix.mac"
  printf '{\n  "onboarded": true\n}' >"$HOME/.local/share/ai.quorvix.mac/quorvix.json"
  "$QUORVIX" "$option" >"$WORK/$name.log" 2>&1 </dev/null &
  APP=$!
  for _ in $(seq 1 200); do menu_ready && break; sleep 0.1; done
  # The page loaded, the first clipboard text read, the animations of
  # the first showing over.
  sleep 8
  local before after
  read -r -a before <<<"$(cpu_ticks "$APP")"
  sleep "$SECONDS_MEASURED"
  read -r -a after <<<"$(cpu_ticks "$APP")"
  kill "$APP" 2>/dev/null
  wait "$APP" 2>/dev/null
  APP=""
  kill "$HOLDER" 2>/dev/null
  wait "$HOLDER" 2>/dev/null
  HOLDER=""
  printf '%6s %% %6s %%' "$(share $((after[0] - before[0])))" "$(share $((after[1] - before[1])))"
}

head -c $((MB * 3 / 4 * 1024 * 1024)) /dev/urandom | base64 -w0 >"$WORK/large.txt"
printf 'hello' >"$WORK/small.txt"
large=$(measure large "$WORK/large.txt")
small=$(measure small "$WORK/small.txt")
printf 'CPU while hidden and idle over %s s, in %% of a core (target <= %s %% whatever the clipboard holds)\n' \
  "$SECONDS_MEASURED" "$TARGET"
printf '                             app   app and its web processes\n'
printf '  clipboard holding %s MB   %s\n' "$MB" "$large"
printf '  clipboard holding 5 bytes %s\n' "$small"
shown=$(measure shown "$WORK/small.txt" --show)
printf 'CPU while shown and idle over %s s, in %% of a core (target <= %s %%, app and its web processes)\n' \
  "$SECONDS_MEASURED" "$SHOWN_TARGET"
printf '  window shown and focused  %s\n' "$shown"
